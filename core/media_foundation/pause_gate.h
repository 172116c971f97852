// The gate between a conversion and the thread that reads its control lines: "pause" holds the
// conversion at its next step, "resume" lets it go on, and closing the gate stops it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace durira::media {

class PauseGate {
 public:
  void set_paused(bool paused);
  // Once closed the gate stays closed.
  void close();
  // Returns at once when not paused; otherwise sleeps until resumed or closed. False once closed.
  bool wait();
  bool is_closed();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool closed_ = false;
};

}  // namespace durira::media
