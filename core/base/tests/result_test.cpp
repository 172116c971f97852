/*
 * Checks Result directly and through its two macros, using small functions that fail on known
 * inputs. Helpers chain the halving, change its value type or turn a coded error into text, and
 * the tests then compare the value or the first error that comes out.
 */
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

struct CodedFailure {
  int code;
  std::string text() const { return "failure " + std::to_string(code); }
};

Result<int, CodedFailure> coded(int n) {
  if (n < 0) return fail(CodedFailure{n});
  return n;
}

Result<int> quarter(int n) {
  // The macro names its temporary after the source line, so two uses in one scope must stand on
  // separate lines. For 6 the first gives 3 and the second fails; for 5 the first already returns.
  ASSIGN_OR_RETURN(int h, half(n));
  ASSIGN_OR_RETURN(int q, half(h));
  return q;
}

Status<> even(int n) {
  RETURN_IF_ERROR(half(n));
  return ok();
}

// For 0 the first check passes and the second sees -1, so the lambda adds its prefix; for -2 the
// first check returns "failure -2".
Result<int> coded_as_text(int n) {
  ASSIGN_OR_RETURN(auto value, coded(n), as_text);
  RETURN_IF_ERROR(coded(n - 1), [](CodedFailure e) { return fail("before " + e.text()); });
  return value;
}

Result<std::unique_ptr<int>> boxed(int n) {
  ASSIGN_OR_RETURN(auto value, half(n));
  return std::make_unique<int>(value);
}

TEST(ResultMacros, PassTheFirstFailureOnAndTheValueOtherwise) {
  EXPECT_EQ(*quarter(12), 3);
  EXPECT_EQ(quarter(6).error(), "an odd number has no whole half");
  EXPECT_EQ(quarter(5).error(), "an odd number has no whole half");
  EXPECT_TRUE(even(4).ok());
  EXPECT_EQ(even(5).error(), "an odd number has no whole half");
}

TEST(ResultMacros, MapTheErrorWhenAskedTo) {
  EXPECT_EQ(*coded_as_text(3), 3);
  EXPECT_EQ(coded_as_text(-2).error(), "failure -2");
  EXPECT_EQ(coded_as_text(0).error(), "before failure -1");
}

TEST(ResultMacros, MoveValuesOut) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(9);
  auto take = [&]() -> Result<int> {
    ASSIGN_OR_RETURN(std::unique_ptr<int> value, std::move(r));
    return *value;
  };
  EXPECT_EQ(*take(), 9);
  EXPECT_EQ(**boxed(10), 5);
}

TEST(ResultMacros, RunInVoidFunctionsThroughTheirErrorMapping) {
  std::string seen = "none";
  auto handler = [&](int n) {
    // The lambda gives back void, so the macro's return statement is valid in this handler, which
    // has no result.
    ASSIGN_OR_RETURN(int h, half(n), [&](std::string e) { seen = e; });
    seen = std::to_string(h);
  };
  handler(3);
  EXPECT_EQ(seen, "an odd number has no whole half");
  handler(8);
  EXPECT_EQ(seen, "4");
}

}  // namespace
}  // namespace durira
