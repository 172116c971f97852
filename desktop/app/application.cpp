#include "desktop/app/application.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/known_folders.h"
#include "desktop/app/allocator.h"
#include "desktop/app/app.h"
#include "desktop/app/context.h"
#include "desktop/app/harness.h"
#include "desktop/app/setup.h"
#include "desktop/app/shell_commands.h"
#include "desktop/host/port_store.h"
#include "desktop/host/server.h"
#include "desktop/host/session_secret.h"
#include "desktop/ipc/dispatcher.h"
#include "desktop/spikes/spike_files.h"
#include "desktop/window/main_window.h"

namespace durira::app {
namespace {

constexpr std::size_t kContextStack = std::size_t(8) << 20;
constexpr int kFailedToBuild = 101;
constexpr const char* kNoDisplay =
    "Durira needs a graphical desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set, so its window "
    "cannot open; start it from a desktop session.";

void print_line(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// Builds the application context on its own thread with an 8 MiB stack and waits for it.
Result<AppContext> context_on_large_stack() {
  struct Job {
    std::optional<Result<AppContext>> result;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* raw) -> void* {
        pthread_setname_np(pthread_self(), "durira-context");
        static_cast<Job*>(raw)->result.emplace(build_context());
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    print_line("unable to create thread with 8MiB stack");
    std::exit(kFailedToBuild);
  }
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

// SIGINT and SIGTERM end the main loop with 0. They are blocked in every thread and taken here.
class SignalWatcher {
 public:
  explicit SignalWatcher(MainLoop& loop) {
    thread_ = std::thread([this, &loop] {
      sigset_t set = watched();
      for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (stopping_) return;
        if (signal == SIGINT || signal == SIGTERM) loop.request_exit(0);
      }
    });
  }
  ~SignalWatcher() {
    stopping_ = true;
    pthread_kill(thread_.native_handle(), SIGUSR2);
    thread_.join();
  }
  static sigset_t watched() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR2);
    return set;
  }

 private:
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

int run_editor() {
  if (!has_display()) {
    print_line(kNoDisplay);
    return 1;
  }
  keep_large_blocks_on_the_heap();
  const sigset_t watched = SignalWatcher::watched();
  pthread_sigmask(SIG_BLOCK, &watched, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto states = std::make_unique<States>();
  MainLoop main_loop;
  const std::size_t cores = std::max(2u, std::thread::hardware_concurrency());
  ThreadPool runtime(cores, cores);
  ThreadPool blocking(0, 64);
  // Room for every running bridge request, as many more being checked or refused as busy, and the
  // stock downloads beside them.
  ThreadPool network(0, 2 * net::kMaxRunningRequests);

  auto context = context_on_large_stack();
  if (!context) {
    print_line("the generated application context failed during creation: " + context.error());
    return kFailedToBuild;
  }

  // The page socket is the server, which exists only once the dispatcher does; calls reach the
  // dispatcher only after the server started, so the forward reference is never used early.
  struct PageSocket final : ipc::MessageSink {
    host::Server* server = nullptr;
    bool send(std::string text) override { return server && server->send(std::move(text)); }
  } page;
  App app{main_loop, runtime, blocking, network, *states, page};
  ipc::Dispatcher dispatcher = make_dispatcher(app);
  register_commands(dispatcher);

  const auto build_failed = [](const std::string& error) {
    print_line(window::kWindowFailed + error);
    return kFailedToBuild;
  };
  auto secret = host::make_session_secret();
  if (!secret) return build_failed(secret.error());
  // The port of last run when it is free, else a new one, which is remembered.
  const auto state = platform::state_folder();
  const std::uint16_t remembered = state ? host::remembered_port(*state).value_or(0) : 0;
  auto server = host::Server::start({.secret = *secret, .port = remembered, .calls = &dispatcher});
  if (!server) return build_failed(server.error());
  page.server = server->get();
  if (state && remembered != (*server)->port()) (void)host::remember_port(*state, (*server)->port());
  if (const char* path = std::getenv("DURIRA_TEST_SECRET_FILE"); path && *path)
    if (auto written = host::write_secret_file(path, (*server)->port(), *secret); !written)
      return build_failed(written.error());

  SignalWatcher signals(main_loop);
  // The one-time setup runs first on the main thread.
  std::optional<std::string> setup_failure;
  main_loop.post([&] {
    if (auto done = setup(app, *context, **server, *secret); !done) {
      setup_failure = done.error();
      main_loop.request_exit(kFailedToBuild);
    }
  });
  int code = main_loop.run();
  if (setup_failure) code = build_failed(*setup_failure);

  // Nothing waits on the network past the end of the run.
  states->net.requests.close();
  states->media_fetches.close();
  runtime.stop();
  network.stop();
  blocking.stop();
  page.server = nullptr;
  (*server)->stop();
  return code;
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  auto harness = spikes::read_harness_options(args);
  if (!harness) {
    print_line(harness.error());
    return 2;
  }
  if (*harness) {
    auto state = spikes::open_spike_state(std::move(**harness));
    if (!state) {
      print_line(state.error());
      return 2;
    }
    if (!has_display()) {
      print_line(kNoDisplay);
      return 1;
    }
    auto context = context_on_large_stack();
    if (!context) {
      print_line("the generated application context failed during creation: " + context.error());
      return kFailedToBuild;
    }
    return run_harness(std::move(*state), *context);
  }
  return run_editor();
}

}  // namespace durira::app
