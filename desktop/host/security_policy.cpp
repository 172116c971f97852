#include "desktop/host/security_policy.h"

namespace durira::host {

std::string content_security_policy(std::uint16_t port) {
  // The IPC channel is the host itself: its HTTP origin ('self') and its WebSocket. The export's AAC encoder is
  // WebAssembly run in a worker the library starts from a blob.
  return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; style-src 'self'; "
         "font-src 'self'; img-src 'self' blob: data:; media-src 'self' blob:; connect-src 'self' ws://127.0.0.1:" +
         std::to_string(port);
}

}  // namespace durira::host
