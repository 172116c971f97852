// Debian's Chromium as the app window: its command line, the process with its DevTools pipe,
// and the lock that keeps one Durira per browser profile.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/platform/files.h"
#include "desktop/host/devtools_pipe.h"

namespace durira::host {

inline constexpr const char* kChromiumVariable = "DURIRA_CHROMIUM";
inline constexpr const char* kDebugPortVariable = "DURIRA_TEST_DEBUG_PORT";
inline constexpr const char* kFakeMediaVariable = "DURIRA_TEST_FAKE_MEDIA";

struct ChromiumOptions {
  std::filesystem::path executable = "/usr/bin/chromium";
  std::filesystem::path profile;
  std::string url;
  int width = 1280;
  int height = 720;
  bool as_root = false;
  std::optional<int> debug_port;  // tests only
  bool fake_media = false;        // tests only
};

// Options from the environment: DURIRA_CHROMIUM, DURIRA_TEST_DEBUG_PORT, DURIRA_TEST_FAKE_MEDIA.
ChromiumOptions chromium_options_from_env(std::filesystem::path profile, std::string url);

std::vector<std::string> chromium_args(const ChromiumOptions& options);

// How the browser process ended.
struct BrowserExit {
  int code = 0;  // -1 when a signal ended it
  int signal = 0;
  bool ok() const { return signal == 0 && code == 0; }
  std::string describe() const;
};

class ChromiumProcess {
 public:
  // Starts the browser; events of the pipe go to `on_event`, its end to `on_closed`.
  static Result<std::unique_ptr<ChromiumProcess>> launch(const ChromiumOptions& options,
                                                         DevToolsPipe::EventHandler on_event,
                                                         std::function<void()> on_closed);
  ~ChromiumProcess();

  DevToolsPipe& pipe() { return *pipe_; }
  pid_t pid() const { return pid_; }
  // Waits until the browser has ended.
  BrowserExit wait();
  // Closes our ends of the pipe, after which the browser quits.
  void close_pipe() { pipe_.reset(); }
  bool pipe_open() const { return pipe_ != nullptr; }
  void kill();

 private:
  ChromiumProcess(pid_t pid, std::unique_ptr<DevToolsPipe> pipe) : pid_(pid), pipe_(std::move(pipe)) {}
  pid_t pid_;
  std::unique_ptr<DevToolsPipe> pipe_;
  std::optional<BrowserExit> exit_;
};

// Held for the whole run: a second Durira on the same profile is refused.
class ProfileLock {
 public:
  static Result<ProfileLock> take(const std::filesystem::path& profile);

 private:
  explicit ProfileLock(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::UniqueFd fd_;  // the lock lasts as long as the descriptor
};

// A Durira that was killed leaves its browser running for a moment, still holding the profile.
// Once our lock is taken, such a browser can only be that leftover: this waits, up to `limit`,
// for the process named by the profile's SingletonLock to end when its command line names this
// profile. Anything else (no lock, another host, a reused process id) returns at once.
void wait_for_leftover_browser(const std::filesystem::path& profile, std::chrono::milliseconds limit);

// Removes the cookies of this name from the profile's cookie store on disk, overwriting their bytes.
// The browser keeps a session cookie on disk while it runs and after it has ended, so this runs
// once it has ended, and before a browser starts on the profile. A profile without a cookie store
// is left as it is.
Status<> forget_stored_cookie(const std::filesystem::path& profile, const std::string& name);

inline constexpr const char* kAlreadyRunning = "Durira is already running for this user";

}  // namespace durira::host
