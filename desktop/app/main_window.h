// The main window: the page shown to the user, whose closing ends the program.
#pragma once

#include <string_view>

#include "core/base/result.h"
#include "desktop/app/app.h"
#include "desktop/app/context.h"
#include "desktop/host/server.h"

namespace durira::app {

// Opens the window from its definition on the main thread. Once the window's browser holds the
// session cookie (`secret`, named host::kSessionCookie), the server's gate opens; closing the last
// window asks the main loop to exit with 0.
Status<> open_main_window(App& app, const WindowDefinition& window, host::Server& server, std::string_view secret);

}  // namespace durira::app
