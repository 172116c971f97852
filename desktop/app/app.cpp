#include "desktop/app/app.h"

namespace durira::app {

bool App::emit(std::string_view event, const nlohmann::json& payload) const {
  nlohmann::json frame = nlohmann::json::object();
  frame["event"] = event;
  frame["payload"] = payload;
  return page.send(frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace durira::app
