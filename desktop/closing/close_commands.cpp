/*
 * Lets the page arm or disarm the close guard and ask for the window to close. Both handlers
 * answer with null on success and pass failures to the call's rejecter.
 */
#include "desktop/closing/close_commands.h"

#include "desktop/app/app.h"
#include "desktop/window/main_window.h"

namespace durira::closing {
namespace {

constexpr const char* kNoWindow = "the window is not open";

void app_close_guard(app::App& app, ipc::Call call) {
  ASSIGN_OR_RETURN(auto armed, call.boolean("armed"), call.rejecter());
  app.states.close_guard.set(armed);
  call.resolve(nullptr);
}

void app_close_window(app::App& app, ipc::Call call) {
  if (!app.window) {
    // With no window to close, the guard is still cleared, so it doesn't stay armed after the
    // rejection.
    app.states.close_guard.disarm();
    return call.reject(kNoWindow);
  }
  RETURN_IF_ERROR(app.window->close_window(), call.rejecter());
  call.resolve(nullptr);
}

}  // namespace

void register_close_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::app_close_guard, app_close_guard);
  dispatcher.handle(ipc::Command::app_close_window, app_close_window);
}

}  // namespace durira::closing
