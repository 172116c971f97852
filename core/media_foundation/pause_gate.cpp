/*
 * Keeps the paused and closed flags under one mutex and wakes all sleepers after a change, so a
 * thread held in wait() notices a resume or close.
 */
#include "core/media_foundation/pause_gate.h"

namespace durira::media {

void PauseGate::set_paused(bool paused) {
  {
    std::lock_guard lock(mutex_);
    paused_ = paused;
  }
  changed_.notify_all();
}

void PauseGate::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool PauseGate::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !paused_ || closed_; });
  return !closed_;
}

bool PauseGate::is_closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace durira::media
