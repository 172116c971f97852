/*
 * Runs the measuring page in one window on a main loop of its own. The server answers the page
 * with the harness commands; the loop's first task opens the window and then starts the threads.
 * The shared SpikeState carries the options, the done flag and the callback that ends the loop.
 * Afterwards threads, window and server are taken down in that order.
 */
#include "desktop/app/harness.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/base/utf8.h"
#include "desktop/app/main_loop.h"
#include "desktop/closing/close_guard.h"
#include "desktop/host/server.h"
#include "desktop/host/session_secret.h"
#include "desktop/spikes/spike_commands.h"
#include "desktop/spikes/spike_threads.h"
#include "desktop/window/main_window.h"

namespace durira::app {
namespace {

constexpr int kFailedToBuild = 101;

std::string start_line(const spikes::SpikeOptions& options) {
  return "Spike 1, " + options.label + ": clip " + utf8::repair(options.clip) + ", preview " +
         spikes::shortest(options.preview_seconds) + " s, export " + spikes::shortest(options.export_seconds) + " s";
}

}  // namespace

int run_harness(std::unique_ptr<spikes::SpikeState> state, const AppContext& context) {
  MainLoop main_loop;
  spikes::SpikeCommands commands(*state, [&main_loop](std::function<void()> task) { main_loop.post(std::move(task)); });
  // The state outlives `main_loop`, so this callback must not be called once run_harness has
  // returned.
  state->request_exit = [&main_loop](int code) { main_loop.request_exit(code); };

  const auto failed = [](const std::string& error) {
    std::fprintf(stderr, "%s%s\n", window::kWindowFailed, error.c_str());
    return kFailedToBuild;
  };
  const WindowDefinition* definition = find_window(context, "main");
  if (!definition) return failed("the configuration has no window \"main\"");
  auto secret = host::make_session_secret();
  if (!secret) return failed(secret.error());
  // Passes 0 instead of a remembered port; the window options take the real one from
  // server->port().
  auto server = host::Server::start({.secret = *secret, .port = 0, .calls = &commands});
  if (!server) return failed(server.error());

  // The harness window has no close guard; the window layer asks for one all the same.
  closing::CloseGuard unused_guard;
  std::unique_ptr<window::MainWindow> window;
  std::unique_ptr<spikes::SpikeThreads> threads;
  std::optional<std::string> setup_failure;
  main_loop.post([&] {
    window::MainWindowOptions options;
    options.port = (*server)->port();
    options.secret = *secret;
    options.width = definition->width;
    options.height = definition->height;
    options.harness = true;
    // A window that ends before the report is a failed run: code 0 becomes 1, while another code,
    // such as 5, is kept. Once `done` is set, the report decides the exit code and this does
    // nothing.
    auto ended = [&state = *state, &main_loop](int code) {
      bool done = false;
      {
        std::lock_guard hold(state.lock);
        done = state.done;
      }
      if (done) return;
      spikes::spike_log_line(state, kHarnessWindowClosed);
      main_loop.request_exit(code == 0 ? 1 : code);
    };
    auto opened = window::MainWindow::start(
        options, unused_guard, [](const std::string&) {}, ended);
    if (!opened) {
      // The loop carries just a number, so the text waits here and is printed after run returns.
      setup_failure = opened.error();
      return main_loop.request_exit(kFailedToBuild);
    }
    window = std::move(*opened);
    state->browser_version = window->browser_version();
    (*server)->open_gate();
    spikes::spike_log_line(*state, start_line(state->options));
    threads = std::make_unique<spikes::SpikeThreads>(*state);
  });
  int code = main_loop.run();
  if (setup_failure) code = failed(*setup_failure);
  // The threads hold a reference to the state, whose exit callback reaches `main_loop`, so they go
  // while both still exist.
  threads.reset();
  window.reset();
  (*server)->stop();
  return code;
}

}  // namespace durira::app
