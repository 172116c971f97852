// Stopping every running conversion when the project closes.
#pragma once

#include "desktop/app/states.h"

namespace durira::conversions {

// Stops each running conversion's worker; never fails. This build runs no conversions, so there is nothing to stop.
void stop_all_conversions(app::Conversions& conversions);

}  // namespace durira::conversions
