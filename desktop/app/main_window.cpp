/*
 * Starts the main window from its definition and the server's port and secret, and routes its
 * events into the app. Page events and dropped files become main-loop tasks, while the window's
 * end requests the loop's exit directly.
 */
#include "desktop/app/main_window.h"

#include "desktop/project/project_commands.h"
#include "desktop/window/main_window.h"

namespace durira::app {

Status<> open_main_window(App& app, const WindowDefinition& definition, host::Server& server, std::string_view secret) {
  window::MainWindowOptions options;
  options.port = server.port();
  options.secret = std::string(secret);
  options.title = definition.title;
  options.width = definition.width;
  options.height = definition.height;
  auto emit = [&app](const std::string& event) { app.main_loop.post([&app, event] { app.emit(event, nullptr); }); };
  options.files_dropped = [&app](std::vector<std::filesystem::path> paths) {
    // `mutable` lets the task move the paths out of its own capture.
    app.main_loop.post(
        [&app, paths = std::move(paths)]() mutable { project::project_files_dropped(app, std::move(paths)); });
  };
  auto ended = [&app](int code) { app.main_loop.request_exit(code); };
  auto window = window::MainWindow::start(options, app.states.close_guard, emit, ended);
  if (!window) return fail(window.error());
  // Stored before the gate opens, so a handler serving the page's first request already finds the
  // window.
  app.window = std::move(*window);
  // The browser holds the cookie and the start script: the page's first request may be answered.
  server.open_gate();
  return ok();
}

}  // namespace durira::app
