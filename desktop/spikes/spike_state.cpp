/*
 * Keeps the run's time and writes its log lines. Times come from the steady clock, so a change of
 * the system time does not disturb phase lengths.
 */
#include "desktop/spikes/spike_state.h"

#include <charconv>
#include <cstdio>

namespace durira::spikes {

double SpikeState::elapsed_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

std::string spike_line(double elapsed, std::string_view text) {
  char stamp[64];
  // The number is padded to eight characters: 3.14159 gives "[    3.14 s] ".
  std::snprintf(stamp, sizeof stamp, "[%8.2f s] ", elapsed);
  return stamp + std::string(text);
}

void spike_log_line(SpikeState& state, std::string_view text) {
  const std::string line = spike_line(state.elapsed_seconds(), text);
  std::fprintf(stderr, "[spike 1] %s\n", line.c_str());
  // Held only for the log file, so callers must not already hold it.
  std::lock_guard hold(state.lock);
  if (state.log.valid()) (void)platform::write_all(state.log.get(), line + "\n");
}

std::string shortest(double value) {
  char text[64];
  // to_chars ignores the locale, so the decimal mark is a point everywhere.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace durira::spikes
