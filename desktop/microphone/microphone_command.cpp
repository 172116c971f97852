#include "desktop/microphone/microphone_command.h"

#include "desktop/app/app.h"
#include "desktop/window/main_window.h"

namespace durira::microphone {
namespace {

void microphone_arm(app::App& app, ipc::Call call) {
  // Without a window there is no microphone request to allow; arming is then a no-op.
  if (app.window) app.window->microphone_guard().arm(process_ms());
  call.resolve(nullptr);
}

}  // namespace

void register_microphone_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::microphone_arm, microphone_arm);
}

}  // namespace durira::microphone
