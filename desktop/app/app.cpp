/*
 * Wraps events in JSON frames sent as text through the page's sink, and builds the dispatcher
 * whose runners post to the main loop and the runtime pool.
 */
#include "desktop/app/app.h"

namespace durira::app {

bool App::emit(std::string_view event, const nlohmann::json& payload) const {
  nlohmann::json frame = nlohmann::json::object();
  frame["event"] = event;
  frame["payload"] = payload;
  // Invalid UTF-8 in a payload is written as U+FFFD; the default handler would throw instead.
  return page.send(frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool App::emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) const {
  nlohmann::ordered_json frame = nlohmann::ordered_json::object();
  frame["event"] = event;
  frame["payload"] = payload;
  return page.send(frame.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Both runners refer to `app`, so it must outlive the dispatcher.
ipc::Dispatcher make_dispatcher(App& app) {
  return ipc::Dispatcher(app, {.main = [&app](ipc::Runners::Task task) { app.main_loop.post(std::move(task)); },
                               .task = [&app](ipc::Runners::Task task) { app.runtime.post(std::move(task)); }});
}

}  // namespace durira::app
