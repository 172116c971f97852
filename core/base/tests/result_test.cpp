#include "core/base/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace durira {
namespace {

Result<int> half(int n) {
  if (n % 2) return fail("an odd number has no whole half");
  return n / 2;
}

TEST(Result, CarriesValueOrError) {
  auto good = half(8);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  auto bad = half(3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "an odd number has no whole half");
}

TEST(Result, MovesOnlyValues) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
  std::unique_ptr<int> taken = std::move(r).value();
  EXPECT_EQ(*taken, 7);
  Status<> s = ok();
  EXPECT_TRUE(s.ok());
}

}  // namespace
}  // namespace durira
