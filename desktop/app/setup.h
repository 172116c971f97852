// The one-time setup, run first on the main thread: logging starts, then the main window opens.
#pragma once

#include <string_view>

#include "core/base/result.h"
#include "desktop/app/app.h"
#include "desktop/app/context.h"
#include "desktop/host/server.h"

namespace durira::app {

// A failure ends start-up with "Durira could not start its window".
Status<> setup(App& app, const AppContext& context, host::Server& server, std::string_view secret);

}  // namespace durira::app
