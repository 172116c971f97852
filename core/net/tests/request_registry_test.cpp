/*
 * Checks the registry's handling of ids and cancels on a single thread, with no network involved.
 * A request counts as running while its RunningRequest lives, unless it is cancelled first, so how
 * long the tests keep these objects matters. The registry is declared before them and so destroyed
 * after them, as their destructors call back into it.
 */
#include "core/net/request_registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace durira::net {
namespace {

TEST(RequestRegistry, CancelBeforeArrivalIsHonouredOnce) {
  RequestRegistry registry;
  registry.cancel_request("r1");
  auto first = registry.register_request("r1");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind, NetErrorKind::Cancelled);
  EXPECT_EQ(first.error().message, "the request was cancelled");
  // The first refusal used up the remembered cancel, so the same id now registers.
  auto second = registry.register_request("r1");
  EXPECT_TRUE(second);
}

TEST(RequestRegistry, CancelDuringARequestSignalsIt) {
  RequestRegistry registry;
  auto running = registry.register_request("r1");
  ASSERT_TRUE(running);
  int woken = 0;
  running->signal().on_cancel([&] { ++woken; });
  registry.cancel_request("r1");
  EXPECT_TRUE(running->signal().cancelled());
  EXPECT_EQ(woken, 1);
  // The id leaves the registry at the cancel, although the request object still lives. As the
  // cancel found a running request, it is not remembered as well.
  EXPECT_EQ(registry.running(), 0u);
  EXPECT_FALSE(registry.remembers("r1"));
}

TEST(RequestRegistry, RemembersAtMost64CancelsAndIgnoresBadIds) {
  RequestRegistry registry;
  // 65 different ids go into 64 places, so the first, id0, is pushed out.
  for (int i = 0; i < 65; ++i) registry.cancel_request("id" + std::to_string(i));
  EXPECT_EQ(registry.remembered(), 64u);
  EXPECT_FALSE(registry.remembers("id0"));
  EXPECT_TRUE(registry.remembers("id64"));
  // Cancelling a remembered id again adds no second entry.
  registry.cancel_request("id64");
  EXPECT_EQ(registry.remembered(), 64u);
  for (std::string bad : {std::string(), std::string(65, 'a'), std::string("a b")}) {
    registry.cancel_request(bad);
    EXPECT_FALSE(registry.remembers(bad));
  }
}

TEST(RequestRegistry, RefusesDuplicatesAndThe65thRequest) {
  RequestRegistry registry;
  // Holding the objects keeps their ids registered; dropped at the end of each round, they would
  // never fill the registry.
  std::vector<RunningRequest> held;
  for (int i = 0; i < 64; ++i) {
    auto r = registry.register_request("r" + std::to_string(i));
    ASSERT_TRUE(r);
    held.push_back(std::move(r).value());
  }
  // The registry is full here too, but the duplicate is checked first, so the answer is BadRequest
  // and not Busy.
  auto duplicate = registry.register_request("r3");
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().kind, NetErrorKind::BadRequest);
  EXPECT_EQ(duplicate.error().message, "a request with this id is already running");
  auto busy = registry.register_request("r64");
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, NetErrorKind::Busy);
  EXPECT_EQ(busy.error().message, "64 requests are already running; try again shortly");
  // Destroys r63 and so frees one place, which r64 can take.
  held.pop_back();
  EXPECT_TRUE(registry.register_request("r64"));
  EXPECT_EQ(registry.running(), 63u);  // the new one was released at the end of the expression
}

TEST(RequestRegistry, ClosingCancelsWhatRunsAndRefusesWhatComes) {
  RequestRegistry registry;
  auto running = registry.register_request("r1");
  ASSERT_TRUE(running);
  bool woken = false;
  running->signal().on_cancel([&] { woken = true; });
  registry.close();
  EXPECT_TRUE(running->signal().cancelled());
  EXPECT_TRUE(woken);
  auto later = registry.register_request("r2");
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().kind, NetErrorKind::Cancelled);
}

}  // namespace
}  // namespace durira::net
