// The export commands: export_choose, export_write, export_finish, export_size, export_read, export_discard,
// export_forget, export_reveal and export_notify, over the `Exports` state.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::exports {

void register_export_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::exports
