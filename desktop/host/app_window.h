// The main window: Debian's Chromium showing the page as an app window, driven over its DevTools
// pipe. It sets the secret cookie and the init script before the page's first document, keeps the
// window's title and size, turns a close into the close guard's check, hands dropped files on and
// decides microphone requests.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "desktop/host/chromium.h"
#include "desktop/host/request_checks.h"
#include "desktop/microphone/microphone_guard.h"

namespace durira::host {

struct WindowConfig {
  std::string title = "Durira";
  std::vector<std::string> init_scripts;  // run before the page's own scripts, after the window's own
  int width = 1280;
  int height = 720;
  int port = 0;  // the page's origin is http://127.0.0.1:PORT
  std::string cookie_name = std::string(kSessionCookie);
  std::string secret;
};

struct WindowHooks {
  std::function<bool()> close_guard_armed;  // read on every close request
  std::function<void()> close_stopped;      // a close was stopped: the page is to hear "close-requested"
  std::function<void(std::vector<std::filesystem::path>)> files_dropped;
  std::function<microphone::PermissionDecision(std::string_view origin)> microphone_request;
};

// The script every document of the window runs first (exposed for tests).
std::string window_init_script(const std::string& title);

class AppWindow {
 public:
  // Starts the browser and prepares it; returns once the page's first document can be answered.
  static Result<std::unique_ptr<AppWindow>> open(const ChromiumOptions& options, WindowConfig config,
                                                 WindowHooks hooks);
  ~AppWindow();

  // "156.0.8078.149", from the browser's own answer.
  const std::string& browser_version() const { return version_; }
  // Why the page's channel to the program (microphone requests, drops) could not be set, or empty.
  const std::string& binding_problem() const { return binding_problem_; }
  // Asks the window to close the way a user does; the close guard decides again.
  Status<> close();
  // Waits until the browser has ended.
  BrowserExit wait();
  // Lets go of the browser, which then quits; nothing may be asked of the window afterwards.
  void detach() { browser_->close_pipe(); }
  void kill() { browser_->kill(); }
  // Evaluates an expression in the page and answers its value.
  Result<nlohmann::json> evaluate(const std::string& expression);

 private:
  AppWindow(WindowConfig config, WindowHooks hooks) : config_(std::move(config)), hooks_(std::move(hooks)) {}
  Status<> prepare();
  void on_event(const std::string& method, const nlohmann::json& params, const std::string& session);
  void on_binding(const nlohmann::json& payload, long context);
  void take_drop(long id, int count, long context);
  void answer_permission(long id, long context, bool audio);
  void give_activation();
  std::string session();

  WindowConfig config_;
  WindowHooks hooks_;
  std::unique_ptr<ChromiumProcess> browser_;
  std::string version_;
  std::string binding_problem_;
  std::mutex lock_;
  std::string target_id_;                // guarded by lock_
  std::string session_;                  // guarded by lock_
  std::map<long, std::string> origins_;  // execution context → origin, guarded by lock_
  std::atomic<bool> gone_{false};
};

}  // namespace durira::host
