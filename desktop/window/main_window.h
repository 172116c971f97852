// The one main window of the editor: starts the log with the start-up line, opens Chromium on the
// page, wires the close guard, the microphone guard and file drops, and tells when the run ends.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/base/result.h"
#include "desktop/closing/close_guard.h"
#include "desktop/host/app_window.h"
#include "desktop/microphone/microphone_guard.h"

namespace durira::window {

// The log folder: "logs" in the state folder; empty when there is none.
std::filesystem::path log_folder();

struct MainWindowOptions {
  int port = 0;
  std::string secret;
  std::string title = "Durira";
  int width = 1280;
  int height = 720;
  bool harness = false;
};

inline constexpr const char* kWindowFailed = "Durira could not start its window: ";

class MainWindow {
 public:
  using Emit = std::function<void(const std::string& event)>;
  // Called once, from a thread of the window, with the program's exit code: 0 after an ordinary
  // close, 1 (told on standard error and in the log) when the browser died.
  using Ended = std::function<void(int code)>;

  // The page's first request waits until this returns. A failure is logged (when logging can
  // start) as "Durira could not start its window: {error}"; the caller tells it on standard error.
  static Result<std::unique_ptr<MainWindow>> start(const MainWindowOptions& options, closing::CloseGuard& close_guard,
                                                   Emit emit, Ended ended);
  ~MainWindow();

  const std::string& browser_version() const { return window_->browser_version(); }
  microphone::MicrophoneGuard& microphone_guard() { return microphone_; }
  // `app_close_window`: disarms the guard, then asks the window to close the way a user does.
  Status<> close_window();

 private:
  MainWindow(closing::CloseGuard& guard, host::ProfileLock lock) : guard_(guard), lock_(std::move(lock)) {}

  closing::CloseGuard& guard_;
  host::ProfileLock lock_;
  microphone::MicrophoneGuard microphone_;
  std::unique_ptr<host::AppWindow> window_;
  std::thread watcher_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> stopping_{false};
};

// The window's settings: title, size and, for the harness, its start script.
host::WindowConfig main_window_config(const MainWindowOptions& options);

}  // namespace durira::window
