#include "desktop/ipc/dispatcher.h"

#include <memory>

#include "desktop/app/app.h"

namespace durira::ipc {

std::string not_available(std::string_view name) {
  return std::string(name) + " is not available in this version of Durira";
}

bool Dispatcher::invoke_handler(Call&& call) {
  const auto command = match_command(call.name());
  if (!command) return false;
  const Handler handler = handlers_[std::size_t(*command)];
  if (!handler) {
    call.reject(not_available(call.name()));
    return true;
  }
  // std::function needs a copyable callable; the call itself moves with the task.
  auto owned = std::make_shared<Call>(std::move(call));
  // A handler that throws has dropped its call, which rejects it; the program goes on serving.
  auto task = [this, handler, owned] {
    try {
      handler(app_, std::move(*owned));
    } catch (...) {
    }
  };
  if (info(*command).runs == Runs::Main)
    app_.main_loop.post(std::move(task));
  else
    app_.runtime.post(std::move(task));
  return true;
}

}  // namespace durira::ipc
