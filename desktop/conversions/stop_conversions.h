// Stopping every running conversion when the project closes.
#pragma once

#include "desktop/app/states.h"

namespace durira::conversions {

// Stops each running conversion's worker; never fails. Each conversion then ends with "the conversion was stopped".
void stop_all_conversions(app::Conversions& conversions);

}  // namespace durira::conversions
