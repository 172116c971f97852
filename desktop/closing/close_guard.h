// The flag that stops a window close while the page has unsaved work or running exports.
#pragma once

#include <atomic>

namespace durira::closing {

class CloseGuard {
 public:
  void set(bool armed) { armed_.store(armed); }
  bool armed() const { return armed_.load(); }
  // Disarms and tells whether it was armed.
  bool disarm() { return armed_.exchange(false); }

 private:
  std::atomic<bool> armed_{false};
};

// What a close request of the window comes to.
enum class CloseDecision { Close, StopAndTellPage };

inline CloseDecision guard_close_request(const CloseGuard& guard) {
  return guard.armed() ? CloseDecision::StopAndTellPage : CloseDecision::Close;
}

inline constexpr const char* kCloseRequestedEvent = "close-requested";

}  // namespace durira::closing
