#include "desktop/host/security_policy.h"

namespace durira::host {

std::string content_security_policy(std::uint16_t port) {
  // The IPC channel is the host itself: its HTTP origin ('self') and its WebSocket.
  return "default-src 'self'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' blob: data:; "
         "media-src 'self' blob:; connect-src 'self' ws://127.0.0.1:" +
         std::to_string(port);
}

}  // namespace durira::host
