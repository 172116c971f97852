/*
 * Checks the text preparation that runs before words become phonemes. The first pass maps single
 * characters, the second expands codes, abbreviations and titles, and normalise_text adds the
 * reading of numbers after both. The passes are tested apart and then together, because each one
 * relies on the form the one before it leaves. Sentence splitting is tested separately on plain
 * text.
 */
#include "core/voice/text/normalise.h"

#include <gtest/gtest.h>

#include "core/base/utf8.h"

namespace durira::voice {
namespace {

struct Case {
  const char* text;
  const char* out;
};

// Both helpers decode to code points and encode the result again, since the passes work on UTF-32
// and the cases are written as UTF-8.
std::string first_pass(std::string_view text) { return utf8::encode(map_characters(utf8::decode_lossy(text))); }
std::string second_pass(std::string_view text) { return utf8::encode(expand_words(utf8::decode_lossy(text))); }

TEST(MapCharacters, SymbolsQuotesDashesAndSpaces) {
  const Case cases[] = {
      {"Tom & Jerry", "Tom  and  Jerry"},
      {"#1", " number 1"},
      {"#tag", " hashtag tag"},
      {"#\u00E9t\u00E9", " hashtag ete"},
      {"AB#", "AB#"},
      {"1+1=2", "1 plus 1 equals 2"},
      {"me@home", "me at home"},
      {"~5", " about 5"},
      {"~x", "~x"},
      {"a*b<c>d^e_f|g", "a b c d e f g"},
      {"\u2018it\u2019s\u2019 `x\u00B4 \u2032 \u02BC", "'it's' 'x' ' '"},
      {"\u00ABa\u00BB \u201Cb\u201D \u201Ec \u2033", "\"a\" \"b\" \"c \""},
      {"1\u20132", "1-2"},
      {"1\u20122 3\u20154", "1-2 3-4"},
      {"A \u2013 B", "A \u2014 B"},
      {"\u20131", "\u20141"},
      {"3\u00D74", "3 times 4"},
      {"a\tb\rc\u00A0d\u2003e\u3000f\nG", "a b c d e f\nG"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_pass(c.text), c.out) << c.text;
}

TEST(MapCharacters, TransliterationAndEllipsis) {
  // Dots are taken three at a time from the left: four leave an ellipsis and a full stop, six give
  // two ellipses. Letters without a plain spelling in the table, such as U+010B, pass unchanged.
  const Case cases[] = {
      {"Cr\u00E8me Br\u00FBl\u00E9e", "Creme Brulee"},
      {"\u00C6ON", "AeON"},
      {"\u00C9", "E"},
      {"stra\u00DFe", "strasse"},
      {"\u010B", "\u010B"},
      {"\u0152uvre \u00DEor \u0218t", "Oeuvre Thor St"},
      {"\u0130", "\u0130"},
      {"\u0131\u0142\u0148\u0159\u017E", "ilnrz"},
      {"Wait...", "Wait\u2026"},
      {"Wait....", "Wait\u2026."},
      {"......", "\u2026\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_pass(c.text), c.out) << c.text;
}

TEST(ExpandWords, CurrencyCodesAbbreviationsAndTitles) {
  // A currency code turns into its sign only before a number, and U+E001 and U+E002 serve as signs
  // for AED and SAR. U+E000 marks letters to be spelled out. "Mr." needs a capital after it, "p."
  // a digit. The dot of "Inc." stays as a full stop at the end or before a capital and goes before
  // "and". "St." is a street after a capitalised name and otherwise a saint before one.
  const Case cases[] = {
      {"USD 5", "$5"},
      {"(EUR 5)", "(\u20AC5)"},
      {"Rs. 100", "\u20A8100"},
      {"AED 10 SAR 2", "\uE00110 \uE0022"},
      {"USD", "USD"},
      {"USD, 5", "USD, 5"},
      {"e.g., apples", "for example, apples"},
      {"cats vs dogs", "cats versus dogs"},
      {"approx 5", "approximately 5"},
      {"p. 5", "page 5"},
      {"p. five", "p. five"},
      {"No. 7 and no. 8", "number 7 and number 8"},
      {"Jan 5", "January 5"},
      {"Sept. 3", "September 3"},
      {"Jan. the", "Jan. the"},
      {"Mr. Smith", "mister Smith"},
      {"Mr. smith", "Mr. smith"},
      {"Mr.", "Mr."},
      {"Mr., Smith", "mister, Smith"},
      {"Dr. Smith", "doctor Smith"},
      {"Baker St. London", "Baker street. London"},
      {"on Elm St. today", "on Elm street today"},
      {"St. Louis", "saint Louis"},
      {"Inc. The", "incorporated. The"},
      {"Inc. and", "incorporated and"},
      {"Inc.", "incorporated."},
      {"Acme Co.!", "Acme company.!"},
      {"U.S. is", "\uE000us is"},
      {"U.S.A. Then", "\uE000usa. Then"},
      {"Ph.D.", "\uE000phd."},
      {"a.b.c.d", "\uE000abcd"},
      {"abc.def.ghi", "abc.def.ghi"},
      {"Mister", "Mister"},
      {"  lead", "  lead"},
  };
  for (const Case& c : cases) EXPECT_EQ(second_pass(c.text), c.out) << c.text;
}

TEST(NormaliseText, AllThreePasses) {
  // "USD 5" becomes "$5" in the second pass and "five dollars" in the third. The double spaces
  // around "and" and the U+E000 mark are still there in the final text.
  const Case cases[] = {
      {"Jan. 1, 2024", "January first, twenty twenty-four"},
      {"USD 5 and GBP 1.01", "five dollars and one pound and one penny"},
      {"Mr. Smith & Dr. Jones paid $5.50.", "mister Smith  and  doctor Jones paid five dollars and fifty cents."},
      {"1\u20132 pm", "one to two \uE000pm"},
      {"#1 in 2024", " number one in twenty twenty-four"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normalise_text(c.text), c.out) << c.text;
}

TEST(SplitSentences, EndsAtTerminatorsBeforeWhiteSpaceAndAtLineFeeds) {
  using List = std::vector<std::string>;
  // Closing quotes after a terminator belong to the sentence they end. A dot with no white space
  // after it, as in "3.14", ends nothing, and pieces of white space alone are dropped.
  EXPECT_EQ(split_sentences("Hi. How are you?"), (List{"Hi.", "How are you?"}));
  EXPECT_EQ(split_sentences("He said 'Yes.' Then left."), (List{"He said 'Yes.'", "Then left."}));
  EXPECT_EQ(split_sentences("3.14 is pi"), (List{"3.14 is pi"}));
  EXPECT_EQ(split_sentences("e.g.x and Hello!Hi"), (List{"e.g.x and Hello!Hi"}));
  EXPECT_EQ(split_sentences("one\ntwo"), (List{"one", "two"}));
  EXPECT_EQ(split_sentences("Wait\u2026 what?!\" Yes"), (List{"Wait\u2026", "what?!\"", "Yes"}));
  EXPECT_EQ(split_sentences("End."), (List{"End."}));
  EXPECT_EQ(split_sentences("   \n  "), List{});
  EXPECT_EQ(split_sentences(""), List{});
}

}  // namespace
}  // namespace durira::voice
