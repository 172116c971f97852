// The update commands: `update_status`, `update_check`, `update_download` and `update_install`.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::updates {

void register_update_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::updates
