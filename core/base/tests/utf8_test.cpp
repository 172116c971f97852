/*
 * Feeds byte strings at the edges of the UTF-8 rules to the checker, the repairer and the
 * converters, and compares repaired text byte for byte, where EF BF BD is one U+FFFD.
 */
#include "core/base/utf8.h"

#include <gtest/gtest.h>

namespace durira {
namespace {

TEST(Utf8, AcceptsOnlyWellFormedSequences) {
  for (const char* good :
       {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
    EXPECT_TRUE(utf8::is_valid(good)) << good;
  }
  const char* bad[] = {
      "\x80",              // a lone continuation byte
      "\xC0\xAF",          // overlong
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",
      "\xE2\x82",  // cut short
      "\xFF",
  };
  for (const char* b : bad) EXPECT_FALSE(utf8::is_valid(b)) << b;
}

TEST(Utf8, ReplacesEachIllFormedStretchOnce) {
  // The literal is split because "\x82b" would be read as one hexadecimal escape.
  EXPECT_EQ(utf8::repair("a\xE2\x82"
                         "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8::repair("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // ED does not allow A0 as its second byte, so the three bytes fail one at a time and give three
  // replacements.
  EXPECT_EQ(utf8::repair("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8::decode_lossy("\xF0\x9F\x98\x80x"), U"\U0001F600x");
  EXPECT_EQ(utf8::encode(U"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Utf8, TrimsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(utf8::trim_white_space(U"\u3000 a\u00A0b\t\u2028"), U"a\u00A0b");
  EXPECT_EQ(utf8::trim_white_space(U" \u2009\n"), U"");
  EXPECT_EQ(utf8::trim_white_space(U"x"), U"x");
}

}  // namespace
}  // namespace durira
