/*
 * Opens the editor's browser window and watches it until it ends. Starting keeps a strict order:
 * the profile lock is taken, a leftover browser waited for and the old session cookie removed
 * before Chromium opens. The log starts once the browser version is known, or at the first
 * failure. A watcher thread then waits for the exit, cleans the cookie store again and reports the
 * exit code, while two atomic flags let the destructor end it without a false alarm.
 */
#include "desktop/window/main_window.h"

#include <signal.h>

#include <chrono>
#include <cstdio>

#include "core/platform/known_folders.h"
#include "desktop/diagnostics/system_facts.h"
#include "desktop/logging/log.h"

namespace durira::window {
namespace {

namespace fs = std::filesystem;
using logging::Level;

constexpr const char* kHarnessScript = "window.__DURIRA_SPIKE__ = { spike: 1 };";

void start_log(const std::string& browser_version) {
  fs::path folder = log_folder();
  if (folder.empty()) return;
  logging::start_logging(folder, diagnostics::startup_line(diagnostics::app_facts(browser_version)));
}

// The caller tells it on standard error; the log gets it here, when logging can start.
void log_failure(const std::string& error) {
  // No browser has reported a version on these paths, so the start-up line is built with an empty
  // one.
  start_log("");
  logging::write(Level::Error, kWindowFailed + error);
}

}  // namespace

fs::path log_folder() {
  auto state = platform::state_folder();
  return state ? *state / "logs" : fs::path();
}

host::WindowConfig main_window_config(const MainWindowOptions& options) {
  host::WindowConfig config;
  config.port = options.port;
  config.secret = options.secret;
  config.title = options.title;
  config.width = options.width;
  config.height = options.height;
  if (options.harness) {
    config.title = "Durira: Spike 1";
    config.init_scripts.push_back(kHarnessScript);
  }
  return config;
}

Result<std::unique_ptr<MainWindow>> MainWindow::start(const MainWindowOptions& options,
                                                      closing::CloseGuard& close_guard, Emit emit, Ended ended) {
  auto state = platform::state_folder();
  if (!state) {
    std::string error = "there is no state folder (neither XDG_STATE_HOME nor HOME is set)";
    log_failure(error);
    return fail(error);
  }
  // Taken before anything touches the profile; it later moves into the MainWindow and is held as
  // long as that lives.
  auto lock = host::ProfileLock::take(*state / "chromium");
  if (!lock) {
    log_failure(lock.error());
    return fail(lock.error());
  }
  host::wait_for_leftover_browser(*state / "chromium", std::chrono::seconds(10));
  // The secret of a run that was killed may still be in the profile's cookie store.
  const host::WindowConfig config = main_window_config(options);
  const fs::path profile = *state / "chromium";
  if (auto forgotten = host::forget_stored_cookie(profile, config.cookie_name); !forgotten)
    logging::write(Level::Warn, forgotten.error());
  std::unique_ptr<MainWindow> main(new MainWindow(close_guard, std::move(*lock)));
  // The microphone hook and the watcher keep this plain pointer: the object stays at its address
  // when the unique_ptr moves, and the destructor joins the watcher before the members go away.
  MainWindow* self = main.get();

  host::WindowHooks hooks;
  if (!options.harness) {
    // The harness window has no close guard and ignores drops.
    hooks.close_guard_armed = [&close_guard] {
      return closing::guard_close_request(close_guard) == closing::CloseDecision::StopAndTellPage;
    };
    hooks.close_stopped = [emit] { emit(closing::kCloseRequestedEvent); };
    hooks.files_dropped = options.files_dropped;
  }
  std::string page = host::own_origin(options.port);
  hooks.microphone_request = [self, page](std::string_view origin) {
    return self->microphone_.decide(microphone::PermissionKind::Microphone, origin, page, microphone::process_ms());
  };

  host::ChromiumOptions chromium = host::chromium_options_from_env(*state / "chromium", page + "/");
  auto window = host::AppWindow::open(chromium, config, std::move(hooks));
  if (!window) {
    log_failure(window.error());
    return fail(window.error());
  }
  main->window_ = std::move(*window);
  start_log(main->window_->browser_version());
  if (!main->window_->binding_problem().empty())
    logging::write(Level::Warn,
                   "the microphone's permission guard could not be set: " + main->window_->binding_problem());

  main->watcher_ = std::thread([self, profile, cookie = config.cookie_name, ended = std::move(ended)] {
    host::BrowserExit exit = self->window_->wait();
    // The browser has ended: its cookie store on disk must not keep this run's secret.
    if (auto forgotten = host::forget_stored_cookie(profile, cookie); !forgotten)
      logging::write(Level::Warn, forgotten.error());
    // Set after the cookie clean-up, so the destructor's wait covers that too.
    self->ended_ = true;
    int code = 0;
    if (!exit.ok() && !self->stopping_) {
      std::string message = "Chromium ended unexpectedly (" + exit.describe() + "), so Durira ends too";
      logging::write(Level::Error, message);
      std::fprintf(stderr, "%s\n", message.c_str());
      code = 1;
    }
    // Runs on the watcher thread, so the callback must not destroy the MainWindow: its destructor
    // would join the very thread it runs on.
    if (ended) ended(code);
  });
  return main;
}

MainWindow::~MainWindow() {
  if (watcher_.joinable()) {
    // Set before the detach, so the watcher does not take the exit that follows for a crash and
    // the code stays 0.
    stopping_ = true;
    window_->detach();  // the browser quits once its pipe is gone
    // 100 waits of 20 ms give the browser about 2 seconds to quit before it is killed.
    for (int i = 0; i < 100 && !ended_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended_) window_->kill();
    watcher_.join();
  }
}

Status<> MainWindow::close_window() {
  // Disarmed first, or the guard could stop this close and send the page an event instead.
  guard_.disarm();
  return window_->close();
}

}  // namespace durira::window
