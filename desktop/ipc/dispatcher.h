// The command dispatcher: matches a call's name exactly, runs its handler on the main thread or as a
// task on the async runtime, and rejects the commands of families not built yet.
#pragma once

#include <array>

#include "desktop/ipc/call.h"
#include "desktop/ipc/commands.h"

namespace durira::app {
struct App;
}

namespace durira::ipc {

// A handler answers its call (or moves it on to answer later); an unanswered call is rejected.
using Handler = void (*)(app::App& app, Call call);

class Dispatcher final : public CallHandler {
 public:
  explicit Dispatcher(app::App& app) : app_(app) {}

  // Installs the handler of a command; each family registers its own.
  void handle(Command command, Handler handler) { handlers_[std::size_t(command)] = handler; }
  bool has_handler(Command command) const { return handlers_[std::size_t(command)] != nullptr; }

  bool handles(std::string_view name) const override { return match_command(name).has_value(); }
  void invoke(Call call) override { invoke_handler(std::move(call)); }

  // False for a name that is not a command (the call is left to the caller); otherwise the call is
  // owned here and will be answered.
  bool invoke_handler(Call&& call);

 private:
  app::App& app_;
  std::array<Handler, kCommandCount> handlers_{};
};

// The sentence of a command whose family is not part of this build yet.
std::string not_available(std::string_view name);

}  // namespace durira::ipc
