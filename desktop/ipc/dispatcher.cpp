#include "desktop/ipc/dispatcher.h"

#include <exception>
#include <memory>

#include "desktop/logging/log.h"

namespace durira::ipc {
namespace {

std::string exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
}

}  // namespace

std::string not_available(std::string_view name) {
  return std::string(name) + " is not available in this version of Durira";
}

std::optional<Route> Dispatcher::route(std::string_view name) const {
  const auto command = match_command(name);
  if (!command) return std::nullopt;
  return Route(*command);
}

void Dispatcher::invoke(Route route, Call call) {
  const auto command = Command(route);
  const Handler handler = handlers_[route];
  if (!handler) return call.reject(not_available(call.name()));
  // std::function needs a copyable callable; the call itself moves with the task.
  auto owned = std::make_shared<Call>(std::move(call));
  // A handler that throws has dropped its call, which rejects it; the program goes on serving.
  auto task = [this, handler, owned, command] {
    try {
      handler(app_, std::move(*owned));
    } catch (...) {
      logging::write(logging::Level::Error,
                     "the command " + std::string(info(command).name) + " threw: " + exception_text());
    }
  };
  if (info(command).runs == Runs::Main)
    runners_.main(std::move(task));
  else
    runners_.task(std::move(task));
}

bool Dispatcher::invoke_handler(Call&& call) {
  const auto found = route(call.name());
  if (!found) return false;
  invoke(*found, std::move(call));
  return true;
}

}  // namespace durira::ipc
