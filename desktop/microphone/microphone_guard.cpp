/*
 * Turns one arming into at most one allowed microphone request, using a single atomic deadline in
 * which 0 means not armed.
 */
#include "desktop/microphone/microphone_guard.h"

#include <chrono>
#include <limits>

namespace durira::microphone {

void MicrophoneGuard::arm(std::uint64_t now_ms) {
  std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Near the top of the range the sum would wrap to a small number and expire at once.
  deadline_.store(now_ms > max - kArmedForMs ? max : now_ms + kArmedForMs);
}

PermissionDecision MicrophoneGuard::decide(PermissionKind kind, std::string_view origin, std::string_view own_origin,
                                           std::uint64_t now_ms) {
  if (kind == PermissionKind::Autoplay) return PermissionDecision::Default;
  if (kind != PermissionKind::Microphone) return PermissionDecision::Deny;
  // The exact origin: a prefix match would let "http://127.0.0.1:80" pass for "http://127.0.0.1:8080".
  if (own_origin.empty() || origin != own_origin) return PermissionDecision::Deny;
  // Taken only after kind and origin match, so other requests leave the arming in place. The
  // exchange lets just one of two simultaneous requests see the deadline; a late one uses it up
  // too.
  std::uint64_t deadline = deadline_.exchange(0);
  if (deadline == 0 || now_ms > deadline) return PermissionDecision::Deny;
  return PermissionDecision::Allow;
}

std::uint64_t process_ms() {
  // Set on the first call; the extra millisecond keeps the result above 0.
  static const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace durira::microphone
