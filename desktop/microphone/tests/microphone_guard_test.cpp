#include "desktop/microphone/microphone_guard.h"

#include <gtest/gtest.h>

#include <limits>

namespace durira::microphone {
namespace {

constexpr const char* kOwn = "http://127.0.0.1:4100";

TEST(MicrophoneGuard, AllowsOneRequestFromItsOriginWithinTenSeconds) {
  using D = PermissionDecision;
  using K = PermissionKind;
  MicrophoneGuard guard;
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, kOwn, 5), D::Deny);  // never armed

  guard.arm(1000);
  EXPECT_EQ(guard.decide(K::Microphone, "http://localhost:4100", kOwn, 1001), D::Deny);
  EXPECT_EQ(guard.decide(K::Microphone, "http://127.0.0.1:41000", kOwn, 1001), D::Deny);
  EXPECT_EQ(guard.decide(K::Other, kOwn, kOwn, 1001), D::Deny);
  EXPECT_EQ(guard.decide(K::Autoplay, kOwn, kOwn, 1001), D::Default);
  // Other origins and other kinds did not use the arming up; exactly at the deadline still counts.
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, kOwn, 11000), D::Allow);
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, kOwn, 11000), D::Deny);

  guard.arm(1000);
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, kOwn, 11001), D::Deny);  // one millisecond late
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, kOwn, 2000), D::Deny);   // the late request used it up

  guard.arm(std::numeric_limits<std::uint64_t>::max() - 5);
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, kOwn, std::numeric_limits<std::uint64_t>::max()), D::Allow);
  // Without its own origin nothing matches, not even a request whose origin is unknown too.
  guard.arm(1);
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, "", 1), D::Deny);
  EXPECT_EQ(guard.decide(K::Microphone, "", "", 1), D::Deny);
  EXPECT_EQ(guard.decide(K::Microphone, kOwn, kOwn, 1), D::Allow);
}

}  // namespace
}  // namespace durira::microphone
