// `app_close_guard` and `app_close_window`.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::closing {

void register_close_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::closing
