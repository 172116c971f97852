/*
 * Runs one table of texts through both decoders, so that each row shows where the strict and the
 * lenient reading part ways.
 */
#include "core/base/percent.h"

#include <gtest/gtest.h>

#include <vector>

namespace durira {
namespace {

struct PercentCase {
  std::string text;
  std::optional<std::string> strict;  // none: refused
  std::string lenient;
};

// In the lenient reading a broken escape uses up only its percent sign: in "%%41" the first "%" is
// kept and "%41" still becomes "A".
TEST(Percent, DecodesEscapesStrictlyOrLeavesBrokenOnesAsTheyStand) {
  const std::vector<PercentCase> cases = {
      {"", "", ""},
      {"plain+text", "plain+text", "plain+text"},
      {"%2Fhome%2fann", "/home/ann", "/home/ann"},
      {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"%00", std::string(1, '\0'), std::string(1, '\0')},
      {"100%", std::nullopt, "100%"},
      {"%4", std::nullopt, "%4"},
      {"%zz%41", std::nullopt, "%zzA"},
      {"%%41", std::nullopt, "%A"},
      {"a%4g", std::nullopt, "a%4g"},
  };
  for (const PercentCase& c : cases) {
    EXPECT_EQ(percent_decode_strict(c.text), c.strict) << c.text;
    EXPECT_EQ(percent_decode(c.text), c.lenient) << c.text;
  }
}

}  // namespace
}  // namespace durira
