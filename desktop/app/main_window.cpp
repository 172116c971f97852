#include "desktop/app/main_window.h"

namespace durira::app {

// No window layer is part of this build: the page is served and the program waits for a signal or
// request_exit. Nothing will hold the cookie for a first request, so the gate opens at once.
Status<> open_main_window(App&, const WindowDefinition&, host::Server& server, std::string_view) {
  server.open_gate();
  return ok();
}

}  // namespace durira::app
