// What every command handler reaches: the main loop, the async runtime and its blocking pool, the
// threads that wait on the network, the shared states and the page's socket for app events.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string_view>

#include "desktop/app/main_loop.h"
#include "desktop/app/states.h"
#include "desktop/app/thread_pool.h"
#include "desktop/ipc/call.h"
#include "desktop/ipc/dispatcher.h"

namespace durira::window {
class MainWindow;
}

namespace durira::app {

struct App {
  MainLoop& main_loop;
  ThreadPool& runtime;
  ThreadPool& blocking;
  // Network requests and downloads, which can wait for minutes; never on the blocking pool.
  ThreadPool& network;
  States& states;
  ipc::MessageSink& page;
  // The main window, from the one-time setup until the end of the run; none before.
  std::shared_ptr<window::MainWindow> window = nullptr;

  // Sends {"event": name, "payload": payload} to the page; false when no page socket is open.
  bool emit(std::string_view event, const nlohmann::json& payload) const;
  // The same for a payload whose keys keep their order.
  bool emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) const;
};

// The dispatcher of this app: handlers get `app`, and run on its main loop or its async runtime.
ipc::Dispatcher make_dispatcher(App& app);

}  // namespace durira::app
