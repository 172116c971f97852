/*
 * Checks how digits and the signs, units and words around them are turned into spoken English.
 * Most cases pass one short text through read_numbers and compare the whole result, so text that
 * must stay untouched is checked as well. They are grouped by the kind of number, and many come in
 * pairs that differ in one character to pin down where a rule stops. The last tests cover very
 * long input and the two scanning helpers directly.
 */
#include "core/voice/text/number_reading.h"

#include <gtest/gtest.h>

#include "core/base/utf8.h"

namespace durira::voice {
namespace {

std::string read(std::string_view text) { return read_numbers(utf8::decode_lossy(text)); }

struct Case {
  const char* text;
  const char* spoken;
};

// Prints the input of a failing case and goes on with the rest.
void expect_all(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.spoken) << c.text;
}

TEST(ReadNumbers, SignsSeparatorsAndDecimals) {
  // A comma joins digits only before a group of exactly three, so "12,34" is two numbers. Four
  // plain digits like 1984 read as a year, but the comma in "1,984" rules that out. A leading zero
  // makes the digits read one by one.
  expect_all({
      {"-5", "minus five"},
      {"a - 5", "a minus five"},
      {"x-5", "x-five"},
      {"(-2)", "(minus two)"},
      {"\u22127", "minus seven"},
      {"abc123", "abc one hundred twenty-three"},
      {"1,000", "one thousand"},
      {"1984", "nineteen eighty-four"},
      {"1,984", "one thousand nine hundred eighty-four"},
      {"12,34", "twelve,thirty-four"},
      {"1,0000", "one,zero zero zero zero"},
      {"3.14", "three point one four"},
      {"007", "zero zero seven"},
      {"no digits here.", "no digits here."},
  });
}

TEST(ReadNumbers, TimesAndRatios) {
  // Without a valid hour the colon reads as "to", so "25:00" is a ratio. A following am or pm
  // replaces "o'clock", and 13 is too large for it, so "13pm" keeps its letters as they are.
  expect_all({
      {"10:30", "ten thirty"},
      {"10:05 pm", "ten oh five \uE000pm"},
      {"10:00", "ten o'clock"},
      {"10:00am", "ten \uE000am"},
      {"14:00", "fourteen hundred"},
      {"0:15", "twelve fifteen"},
      {"25:00", "twenty-five to zero zero"},
      {"16:9", "sixteen to nine"},
      {"5pm", "five \uE000pm"},
      {"5 pm", "five \uE000pm"},
      {"11 AM.", "eleven \uE000am."},
      {"13pm", "thirteenpm"},
  });
}

TEST(ReadNumbers, OrdinalsDecadesPercentagesAndTemperatures) {
  // Any ordinal suffix is accepted, so "1th" reads as "first". In "5°Cx" the C is part of a longer
  // word, so only the degree sign is read.
  expect_all({
      {"21st", "twenty-first"},
      {"1ST", "first"},
      {"1th", "first"},
      {"2000s", "two thousands"},
      {"1990s", "nineteen nineties"},
      {"80's", "eighties"},
      {"4s", "fours"},
      {"15s", "fifteens"},
      {"50%", "fifty percent"},
      {"-3°C", "minus three degrees Celsius"},
      {"98.6°F", "ninety-eight point six degrees Fahrenheit"},
      {"5°", "five degrees"},
      {"5°Cx", "five degreesCx"},
  });
}

TEST(ReadNumbers, FractionsRangesAndDigitGroups) {
  // A hyphen between two numbers is a range, but three or more groups are read digit by digit with
  // commas between them. "24/7" has a reading of its own, and 5/8 is read as its two numbers.
  expect_all({
      {"1/2", "one half"},
      {"3/4", "three quarters"},
      {"2/3", "two thirds"},
      {"24/7", "twenty-four seven"},
      {"5/8", "five eight"},
      {"10-20%", "ten to twenty percent"},
      {"$5-$10", "five dollars to ten dollars"},
      {"$1-2", "one dollar to two"},
      {"555-123-4567", "five five five, one two three, four five six seven"},
      {"1-2-3-4", "one, two, three, four"},
  });
}

TEST(ReadNumbers, UnitsScalesResolutionsAndLetters) {
  // Unit names depend on case, so "Km" is left alone, and "x" must touch its number. A unit rules
  // out the year reading: "1990 km" is one thousand nine hundred ninety. "50k" expands by itself,
  // while a single digit before k does not unless it is money.
  expect_all({
      {"5km", "five kilometers"},
      {"5 km", "five kilometers"},
      {"1 km", "one kilometer"},
      {"5 Km", "five Km"},
      {"2x", "two times"},
      {"2 x", "two x"},
      {"1990 km", "one thousand nine hundred ninety kilometers"},
      {"1.5 kg", "one point five kilograms"},
      {"60fps", "sixty frames per second"},
      {"$5k", "five thousand dollars"},
      {"50k people", "fifty thousand people"},
      {"5k people", "fivek people"},
      {"5M users", "five million users"},
      {"3bn dollars", "three billion dollars"},
      {"4K", "four \uE000k"},
      {"1080p", "ten eighty \uE000p"},
      {"720i", "seven twenty \uE000i"},
      {"3D", "three \uE000d"},
      {"5 USD", "five dollars"},
      {"1 EUR", "one euro"},
      {"7 Rs", "seven rupees"},
  });
}

TEST(ReadNumbers, MoneyAndDays) {
  // Two decimals are split into main and small units; a single one is read as a decimal, so "$5.5"
  // is "five point five dollars". Yen has no small unit and keeps "point". A month needs a word
  // boundary before it and a day up to 31 after it.
  expect_all({
      {"$1,234.56", "one thousand two hundred thirty-four dollars and fifty-six cents"},
      {"$5.50", "five dollars and fifty cents"},
      {"£1.01", "one pound and one penny"},
      {"$0.99", "ninety-nine cents"},
      {"$5.00", "five dollars"},
      {"$1", "one dollar"},
      {"$5.5", "five point five dollars"},
      {"$1.5", "one point five dollars"},
      {"¥500", "five hundred yen"},
      {"¥5.50", "five point five zero yen"},
      {"€2 million", "two million euros"},
      {"-$5", "minus five dollars"},
      {"\uE0015", "five dirhams"},
      {"\uE0021.50", "one riyal and fifty halalas"},
      {"May 5", "May fifth"},
      {"January 1, 2024", "January first, twenty twenty-four"},
      {"May 2024", "May twenty twenty-four"},
      {"March 5th", "March fifth"},
      {"ToMay 5", "ToMay five"},
      {"May 32", "May thirty-two"},
  });
}

TEST(ReadNumbers, LongDigitRunsAreReadDigitByDigitInOneWalk) {
  std::string digits(20000, '7');
  std::string spoken = read(digits);
  // Each "seven" with its space takes 6 characters, and the last one has no space.
  EXPECT_EQ(spoken.size(), 20000 * 6 - 1);
  EXPECT_TRUE(spoken.starts_with("seven seven "));
  // A long chain of ranges is read without recursion.
  std::string chain;
  // Builds 5000 ranges that hang together, so a reader that called itself for each right-hand side
  // would go 5000 levels deep.
  for (int i = 0; i < 5000; ++i) chain += "$1-";
  chain += "$1";
  std::string chained = read(chain);
  EXPECT_TRUE(chained.starts_with("one dollar to one dollar to "));
  EXPECT_TRUE(chained.ends_with(" to one dollar"));
}

TEST(ReadNumbers, DigitRunsTakeOnlyThousandsCommas) {
  std::u32string text = U"1,234,567,89";
  DigitRun run = digit_run(text, 0);
  EXPECT_EQ(run.digits, "1234567");
  EXPECT_TRUE(run.comma);
  // The run stops after the 9 characters of "1,234,567", since ",89" is not a full group of three.
  EXPECT_EQ(run.end, 9u);
  // The scan starts at index 1, just after the 5. Letters that go on after "am" rule it out, and a
  // match ends one past the M, at 4.
  EXPECT_FALSE(am_pm_after(U"5 amx", 1));
  EXPECT_EQ(am_pm_after(U"5 AM", 1)->end, 4u);
}

}  // namespace
}  // namespace durira::voice
