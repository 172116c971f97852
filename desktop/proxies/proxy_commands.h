// The proxy commands: media_proxy_begin, media_proxy_write, media_proxy_finish, media_proxy_discard and
// media_proxies.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::proxies {

void register_proxy_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::proxies
