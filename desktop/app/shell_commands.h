// The shell's own commands and the family registrations of the dispatcher.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::app {

// Installs the handler of every command built so far. Each family adds its registration here.
void register_commands(ipc::Dispatcher& dispatcher);

void register_shell_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::app
