/*
 * Pins the exact JSON text and wire names of network errors, so a change in key order, wording or
 * spelling fails here.
 */
#include "desktop/net/net_answers.h"

#include <gtest/gtest.h>

namespace durira::net {
namespace {

TEST(NetAnswers, JsonCarriesLimitOnlyWhenTooLarge) {
  EXPECT_EQ(net_error_json(net_error_too_large(10)).dump(),
            R"({"kind":"too-large","message":"the answer is longer than 10 bytes","limit":10})");
  // An error without a limit leaves the key out altogether rather than sending null.
  EXPECT_EQ(net_error_json(net_error_cancelled()).dump(),
            R"({"kind":"cancelled","message":"the request was cancelled"})");
  // This array and the names below are paired by index, so a new kind needs its name at the same
  // place and a higher loop bound.
  const NetErrorKind kinds[] = {NetErrorKind::NotAllowed, NetErrorKind::BadRequest, NetErrorKind::TooLarge,
                                NetErrorKind::Timeout,    NetErrorKind::Connect,    NetErrorKind::Network,
                                NetErrorKind::Redirect,   NetErrorKind::Busy,       NetErrorKind::Cancelled};
  const std::string_view names[] = {"not-allowed", "bad-request", "too-large", "timeout",  "connect",
                                    "network",     "redirect",    "busy",      "cancelled"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(wire_name(kinds[i]), names[i]);
}

}  // namespace
}  // namespace durira::net
