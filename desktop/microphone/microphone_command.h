// `microphone_arm`.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::microphone {

// Routes `microphone_arm` to the handler that arms the window's guard.
void register_microphone_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::microphone
