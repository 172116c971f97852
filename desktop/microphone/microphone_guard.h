// The microphone permission rule: a request from the app's own origin is allowed once, within
// 10 s of `microphone_arm`; every other request is denied.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace durira::microphone {

inline constexpr std::uint64_t kArmedForMs = 10000;

enum class PermissionKind { Microphone, Autoplay, Other };
enum class PermissionDecision { Allow, Deny, Default };

class MicrophoneGuard {
 public:
  // Arms until now + 10000 ms (saturating).
  void arm(std::uint64_t now_ms);
  // Decides one request of `kind` from `origin`; `own_origin` is the page's origin ("http://127.0.0.1:PORT").
  PermissionDecision decide(PermissionKind kind, std::string_view origin, std::string_view own_origin,
                            std::uint64_t now_ms);

 private:
  std::atomic<std::uint64_t> deadline_{0};
};

// Milliseconds since the process started (a monotonic clock); never 0.
std::uint64_t process_ms();

}  // namespace durira::microphone
