// The network bridge's commands (`net_fetch`, `net_cancel`), the key vault's (`vault_has`,
// `vault_set`, `vault_delete`) and `app_open_link`.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::net {

void register_net_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::net
