/*
 * Runs the sampler and the watchdog beside the page. Both sleep in rest(), so the destructor can
 * wake them at once and join them.
 */
#include "desktop/spikes/spike_threads.h"

#include <unistd.h>

#include <chrono>

#include "desktop/spikes/spike_report.h"

namespace durira::spikes {

SpikeThreads::SpikeThreads(SpikeState& state) : state_(state) {
  sampler_ = std::thread([this] {
    while (sample_memory(state_))
      if (rest(std::chrono::milliseconds(kSampleIntervalMs))) return;
  });
  watchdog_ = std::thread([this] { watch(); });
}

SpikeThreads::~SpikeThreads() {
  {
    std::lock_guard hold(lock_);
    // Set under the lock so that a thread between testing the flag and falling asleep cannot miss
    // the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  sampler_.join();
  watchdog_.join();
}

template <class Duration>
bool SpikeThreads::rest(Duration time) {
  std::unique_lock hold(lock_);
  // Returns true immediately when the stop came before the wait began.
  return wake_.wait_for(hold, time, [this] { return stopping_; });
}

void SpikeThreads::watch() {
  if (rest(state_.options.timeout)) return;
  // A run that finished in time leaves the watchdog silent; so does one the page reports meanwhile.
  auto report = spike_report(state_, {{"spike", 1}, {"ok", false}}, true);
  if (!report) return;
  (void)write_spike_report(state_, *report);
  spike_log_line(state_, (*report)["error"].get<std::string>());
  if (state_.request_exit) state_.request_exit(kTimedOut);
  // The requested exit gets 15 seconds; if this object is not destroyed by then, the process is
  // ended without running destructors.
  if (rest(std::chrono::seconds(15))) return;
  ::_exit(kTimedOut);
}

}  // namespace durira::spikes
