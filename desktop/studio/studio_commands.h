// The studios' draft commands: reading and replacing one studio's working draft in the open project.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::studio {

void register_studio_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::studio
