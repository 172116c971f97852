// `app_diagnostics_save`.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::diagnostics {

// Installs the handler, which answers with the saved path or null.
void register_diagnostics_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::diagnostics
