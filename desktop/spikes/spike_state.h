// The one shared state of harness mode: the options, the clip, export and log files, the start instant,
// and the measured phases with the done flag. Locks: one per file and one state lock over the log file,
// the phases and the done flag; no code path holds two of them at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/files.h"
#include "desktop/spikes/spike_options.h"

namespace durira::spikes {

// One measured stretch of the run.
struct SpikePhase {
  std::string name;
  double started_seconds = 0;
  double seconds = 0;  // 0 while it is the current phase
  std::uint64_t peak_working_set_bytes = 0;
  std::uint64_t peak_private_bytes = 0;
  std::uint64_t most_processes = 0;
  std::uint64_t samples = 0;
};

// A file of the run behind its own lock.
struct LockedFile {
  std::mutex lock;
  platform::UniqueFd fd;
};

struct SpikeState {
  SpikeOptions options;
  std::string export_path;
  std::string log_path;
  LockedFile clip;
  LockedFile exported;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  // Behind `lock`: the log file (none when it could not be created), the phases and the done flag.
  std::mutex lock;
  platform::UniqueFd log;
  std::vector<SpikePhase> phases{SpikePhase{.name = "startup"}};
  bool done = false;

  // Set once the window is up: the window's Chromium version, and how the program is asked to end.
  std::optional<std::string> browser_version;
  std::function<void(int code)> request_exit;

  double elapsed_seconds() const;
};

// "[{:8.2} s] {text}", E being the seconds since the start instant.
std::string spike_line(double elapsed, std::string_view text);
// Writes the line with "[spike 1] " before it to standard error, and without it to the log file.
void spike_log_line(SpikeState& state, std::string_view text);
// A number in its shortest decimal form: 20 is "20", two and a half "2.5".
std::string shortest(double value);

}  // namespace durira::spikes
