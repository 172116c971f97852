// The command dispatcher: matches a call's name exactly, runs its handler on the main thread or as a
// task on the async runtime, and rejects the commands of families not built yet.
#pragma once

#include <array>
#include <functional>

#include "desktop/ipc/call.h"
#include "desktop/ipc/commands.h"

namespace durira::app {
struct App;
}

namespace durira::ipc {

// A handler answers its call (or moves it on to answer later); an unanswered call is rejected.
// The dispatcher only hands the App on; what a handler reaches in it is the families' business.
using Handler = void (*)(app::App& app, Call call);

// Where the dispatcher runs handlers: the main thread's loop and the async runtime.
struct Runners {
  using Task = std::function<void()>;
  std::function<void(Task)> main;
  std::function<void(Task)> task;
};

class Dispatcher final : public CallHandler {
 public:
  Dispatcher(app::App& app, Runners runners) : app_(app), runners_(std::move(runners)) {}

  // Installs the handler of a command; each family registers its own.
  void handle(Command command, Handler handler) { handlers_[std::size_t(command)] = handler; }
  bool has_handler(Command command) const { return handlers_[std::size_t(command)] != nullptr; }

  // The route of a command is its place in the command table.
  std::optional<Route> route(std::string_view name) const override;
  void invoke(Route route, Call call) override;

  // Routes and invokes in one step: false for a name that is not a command (the call is left to the
  // caller); otherwise the call is owned here and will be answered.
  bool invoke_handler(Call&& call);

 private:
  app::App& app_;
  Runners runners_;
  std::array<Handler, kCommandCount> handlers_{};
};

// The sentence of a command whose family is not part of this build yet.
std::string not_available(std::string_view name);

}  // namespace durira::ipc
