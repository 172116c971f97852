// The harness's two background threads: the sampler, which adds a memory sample of the process tree
// to the current phase every 100 ms until the run is done, and the watchdog, which ends a run whose page
// has not handed in a result within the timeout (report with `ok` false, exit 3).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "desktop/spikes/spike_state.h"

namespace durira::spikes {

inline constexpr int kTimedOut = 3;

// Both threads start when this is made; dropping it stops and joins them.
class SpikeThreads {
 public:
  explicit SpikeThreads(SpikeState& state);
  ~SpikeThreads();
  SpikeThreads(const SpikeThreads&) = delete;
  SpikeThreads& operator=(const SpikeThreads&) = delete;

 private:
  // Waits `time`, or less once the threads are stopped; true when stopped.
  template <class Duration>
  bool rest(Duration time);
  void watch();

  SpikeState& state_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread sampler_;
  std::thread watchdog_;
};

}  // namespace durira::spikes
