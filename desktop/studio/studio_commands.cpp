/*
 * Reads and writes one studio's draft in the open project. Each command checks its arguments and
 * takes the project root first, then posts the file work to app.blocking, where the call is
 * answered.
 */
#include "desktop/studio/studio_commands.h"

#include <memory>

#include "core/project/studio_states.h"
#include "desktop/app/app.h"

namespace durira::studio {
namespace {

using ipc::Call;
using ipc::Command;

void studio_state_read(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto name, call.text("name"), call.rejecter());
  ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
  // Moved only after the name has been read from it. The task shares ownership, so the call lives
  // until it is answered, and the root captured with it keeps the task on the project that was
  // open at the time of the call.
  auto owned = std::make_shared<Call>(std::move(call));
  app.blocking.post([owned, root = std::move(root), name = std::move(name)] {
    auto state = read_studio_state(root, name);
    if (!state.ok()) return owned->reject(state.error());
    // No draft is a normal answer, null, and not an error.
    if (!state->has_value()) return owned->resolve(nullptr);
    owned->resolve(**state);
  });
}

void studio_state_write(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto name, call.text("name"), call.rejecter());
  // Null deletes the draft, so a call that leaves the state out is refused rather than taken as null.
  if (!call.args().contains("state")) return call.reject(call.text("state").error());
  ASSIGN_OR_RETURN(auto state, call.optional_text("state"), call.rejecter());
  ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
  auto owned = std::make_shared<Call>(std::move(call));
  app.blocking.post([owned, root = std::move(root), name = std::move(name), state = std::move(state)] {
    owned->answer(write_studio_state(root, name, state));
  });
}

}  // namespace

void register_studio_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::studio_state_read, studio_state_read);
  dispatcher.handle(Command::studio_state_write, studio_state_write);
}

}  // namespace durira::studio
