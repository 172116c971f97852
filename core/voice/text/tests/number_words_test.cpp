/*
 * Checks how numbers become English words, in three groups: integers as cardinals and ordinals,
 * plurals of finished number words, and numbers as they stand in text. The first group passes an
 * integer, the third passes digit strings, so signs, leading zeros and values beyond 64 bits
 * matter there. The tests share no state, and each compares complete phrases, hyphens and spaces
 * included.
 */
#include "core/voice/text/number_words.h"

#include <gtest/gtest.h>

namespace durira::voice {
namespace {

TEST(NumberWords, CardinalsAndOrdinals) {
  struct Case {
    uint64_t n;
    const char* cardinal;
    const char* ordinal;
  };
  // An ordinal changes just the last word, or the part after its hyphen: 21 gives "twenty-first".
  // Trillion is the largest scale, so its count is itself read out: 10^15 is "one thousand
  // trillion", and 2^64 - 1, the largest input, begins with 18,446,744 trillion.
  const Case cases[] = {
      {0, "zero", "zeroth"},
      {5, "five", "fifth"},
      {12, "twelve", "twelfth"},
      {20, "twenty", "twentieth"},
      {21, "twenty-one", "twenty-first"},
      {99, "ninety-nine", "ninety-ninth"},
      {100, "one hundred", "one hundredth"},
      {101, "one hundred one", "one hundred first"},
      {110, "one hundred ten", "one hundred tenth"},
      {1000, "one thousand", "one thousandth"},
      {1001, "one thousand one", "one thousand first"},
      {1234, "one thousand two hundred thirty-four", "one thousand two hundred thirty-fourth"},
      {1'000'000'000'000'000, "one thousand trillion", "one thousand trillionth"},
      {18446744073709551615u,
       "eighteen million four hundred forty-six thousand seven hundred forty-four trillion seventy-three billion "
       "seven hundred nine million five hundred fifty-one thousand six hundred fifteen",
       "eighteen million four hundred forty-six thousand seven hundred forty-four trillion seventy-three billion "
       "seven hundred nine million five hundred fifty-one thousand six hundred fifteenth"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cardinal_words(c.n), c.cardinal) << c.n;
    EXPECT_EQ(ordinal_words(c.n), c.ordinal) << c.n;
  }
}

TEST(NumberWords, Plurals) {
  // The ending goes on the last word and leaves the earlier ones alone: y turns into "ies", "six"
  // takes "es", the other words here take "s".
  EXPECT_EQ(plural_words("nineteen ninety"), "nineteen nineties");
  EXPECT_EQ(plural_words("six"), "sixes");
  EXPECT_EQ(plural_words("eighty"), "eighties");
  EXPECT_EQ(plural_words("nineteen hundred"), "nineteen hundreds");
  EXPECT_EQ(plural_words("twenty-one"), "twenty-ones");
}

TEST(NumberWords, WrittenNumbersWithAndWithoutTheYearReading) {
  struct Case {
    const char* integer;
    const char* fraction;  // nullptr: none
    bool year;
    const char* words;
  };
  // The year reading covers 1100 to 1999 and 2010 to 2099, with a row on both sides of each edge.
  // A fraction cancels it, as "1984" with "5" shows. Leading zeros force reading digit by digit,
  // and so does 2^64, which is one too large for uint64_t.
  const Case cases[] = {
      {"1099", nullptr, true, "one thousand ninety-nine"},
      {"1100", nullptr, true, "eleven hundred"},
      {"1905", nullptr, true, "nineteen oh five"},
      {"1984", nullptr, true, "nineteen eighty-four"},
      {"1999", nullptr, true, "nineteen ninety-nine"},
      {"2000", nullptr, true, "two thousand"},
      {"2009", nullptr, true, "two thousand nine"},
      {"2010", nullptr, true, "twenty ten"},
      {"2024", nullptr, true, "twenty twenty-four"},
      {"2099", nullptr, true, "twenty ninety-nine"},
      {"2100", nullptr, true, "two thousand one hundred"},
      {"1984", nullptr, false, "one thousand nine hundred eighty-four"},
      {"1984", "5", true, "one thousand nine hundred eighty-four point five"},
      {"3", "14", false, "three point one four"},
      {"0", "5", false, "zero point five"},
      {"007", nullptr, false, "zero zero seven"},
      {"+12", nullptr, false, "twelve"},
      {"18446744073709551616", nullptr, false,
       "one eight four four six seven four four zero seven three seven zero nine five five one six one six"},
      {"", nullptr, false, ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> fraction;
    // A string_view must not be built from a null pointer, so a nullptr row leaves the optional
    // empty.
    if (c.fraction) fraction = c.fraction;
    EXPECT_EQ(number_words(c.integer, fraction, c.year), c.words) << c.integer;
  }
}

}  // namespace
}  // namespace durira::voice
