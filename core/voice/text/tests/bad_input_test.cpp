// Hostile text and dictionary input through the whole pipeline: everything is read or dropped, nothing crashes.
#include <gtest/gtest.h>

#include "core/base/utf8.h"
#include "core/voice/text/chunks.h"
#include "core/voice/text/normalise.h"

namespace durira::voice {
namespace {

// Built on the first call and kept for the whole run, so the reference handed to each context
// stays valid. The words are given in upper case and found in lower case.
const PronunciationDictionary& small_dictionary() {
  static const PronunciationDictionary d = parse_cmudict("HELLO HH AH0 L OW1\nNINE N AY1 N\nSEVEN S EH1 V AH0 N\n");
  return d;
}

// Runs the text through the pipeline and checks the rules every chunk must keep: valid UTF-8, no
// more than kShortMergeIds ids, and ids from 0 to 177. The checks do not stop the test, so the
// caller still gets the chunks to compare.
ChunkedText chunks_of(std::string_view text) {
  PhonemeContext context{small_dictionary(), nullptr};
  ChunkedText chunked = kokoro_chunks(context, text);
  for (const PhonemeChunk& chunk : chunked.chunks) {
    EXPECT_TRUE(utf8::is_valid(chunk.phonemes));
    EXPECT_LE(chunk.ids.size(), kShortMergeIds);
    for (int64_t id : chunk.ids) EXPECT_TRUE(id >= 0 && id <= 177);
  }
  return chunked;
}

TEST(BadInput, ControlCharactersAndBrokenUtf8) {
  std::string controls;
  for (char c = 1; c < 32; ++c) controls += c;
  controls += "\x7F hello";
  EXPECT_EQ(chunks_of(controls).chunks.at(0).phonemes, "həlˈO");
  // An unpaired surrogate written as UTF-8 bytes, a lone continuation byte and a cut sequence.
  std::string broken = "hello \xED\xA0\x80 \x80 nine\xE2\x82";
  EXPECT_TRUE(utf8::is_valid(normalise_text(broken)));
  // The broken bytes leave no phoneme and no second space between the words, even where the cut
  // sequence touches "nine".
  EXPECT_EQ(chunks_of(broken).chunks.at(0).phonemes, "həlˈO nˈIn");
  // The explicit length 3 is needed: without it the string would end at the zero byte and the test
  // would compare only "a".
  EXPECT_EQ(normalise_text(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(BadInput, TwentyThousandDigitsInARow) {
  ChunkedText chunked = chunks_of(std::string(20000, '9'));
  // One sentence of 20000 "nˈIn": runs of 40 words, 199 ids each.
  ASSERT_EQ(chunked.chunks.size(), 500u);
  // Each "nˈIn" is 4 ids, so 40 words and 39 spaces make 160 + 39 = 199. One more word with its
  // space would need 204, over the 200 of a run. 20000 / 40 gives the 500 chunks.
  for (const PhonemeChunk& chunk : chunked.chunks) EXPECT_EQ(chunk.ids.size(), 199u);
  EXPECT_TRUE(chunked.guessed.empty());
}

TEST(BadInput, EveryUnicodeSpaceAndDash) {
  std::u32string text = U"nine";
  for (char32_t c :
       {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
        0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    text += c;
    text += U"nine";
  }
  for (char32_t dash : {U'-', char32_t{0x2010}, char32_t{0x2011}, char32_t{0x2012}, char32_t{0x2013}, char32_t{0x2014},
                        char32_t{0x2015}, char32_t{0x2212}, char32_t{0xFE58}, char32_t{0xFF0D}}) {
    text += U"7";
    text += dash;
    text += U"7 ";
  }
  std::string normalised = normalise_text(utf8::encode(text));
  // The first three separators are tab, line feed and vertical tab: the line feed survives as a
  // sentence break, the other two become spaces.
  EXPECT_TRUE(normalised.starts_with("nine nine\nnine nine"));
  // Some dashes between digits read as a range, others stay a dash, so both readings must turn up
  // in the one text.
  EXPECT_NE(normalised.find("seven to seven"), std::string::npos);
  EXPECT_NE(normalised.find("seven\u2014seven"), std::string::npos);
  ChunkedText chunked = chunks_of(utf8::encode(text));
  ASSERT_FALSE(chunked.chunks.empty());
  EXPECT_TRUE(chunked.guessed.empty());
}

TEST(BadInput, DictionaryWithBrokenLines) {
  std::string text =
      "\xFF\xFE garbage\n(((\n;;;\n#only a comment\nHELLO\n  \t  \nWORD(2\nBAD\xC3 B AE1 D\nTAB\tT AE1 B\n"
      "LONG " +
      std::string(100000, 'X') + "\nhello HH AH0 L OW1\n";
  PronunciationDictionary dictionary = parse_cmudict(text);
  EXPECT_TRUE(dictionary.at("hello").empty());  // the first line of a word wins, even with no phones
  EXPECT_EQ(dictionary.at("tab"), (std::vector<std::string>{"T", "AE1", "B"}));
  EXPECT_TRUE(dictionary.contains("bad\uFFFD"));
  EXPECT_FALSE(dictionary.contains("word(2"));
  GuessedWords guessed;
  PhonemeContext context{dictionary, nullptr};
  // Phones that name nothing give nothing.
  EXPECT_EQ(phonemize_sentence(context, "long hello tab", guessed), "tˈæb");
  // "long" and "hello" are in the dictionary without a usable phone. They stay silent and are not
  // reported as guesses, because only words the dictionary lacks belong there.
  EXPECT_TRUE(guessed.empty());
}

}  // namespace
}  // namespace durira::voice
