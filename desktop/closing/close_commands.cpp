#include "desktop/closing/close_commands.h"

#include "desktop/app/app.h"
#include "desktop/window/main_window.h"

namespace durira::closing {
namespace {

constexpr const char* kNoWindow = "the window is not open";

void app_close_guard(app::App& app, ipc::Call call) {
  auto armed = call.boolean("armed");
  if (!armed) return call.reject(armed.error());
  app.states.close_guard.set(*armed);
  call.resolve(nullptr);
}

void app_close_window(app::App& app, ipc::Call call) {
  if (!app.window) {
    app.states.close_guard.disarm();
    return call.reject(kNoWindow);
  }
  auto closed = app.window->close_window();
  if (!closed) return call.reject(closed.error());
  call.resolve(nullptr);
}

}  // namespace

void register_close_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::app_close_guard, app_close_guard);
  dispatcher.handle(ipc::Command::app_close_window, app_close_window);
}

}  // namespace durira::closing
