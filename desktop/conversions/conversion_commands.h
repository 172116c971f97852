// The conversion commands: converting a media file the page cannot decode, pausing, cancelling and
// listing conversions, and probing a file in a media worker.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::conversions {

void register_conversion_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::conversions
