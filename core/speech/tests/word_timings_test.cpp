// Timed words from transducer tokens and from Whisper text.
#include <gtest/gtest.h>

#include "core/speech/word_timings.h"

namespace durira::speech {
namespace {

void expect_words(const std::vector<TimedWord>& got, const std::vector<TimedWord>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_NEAR(got[i].start, want[i].start, 1e-6) << want[i].text;
    EXPECT_NEAR(got[i].end, want[i].end, 1e-6) << want[i].text;
  }
}

TEST(WordTimings, TokensBecomeWordsWithTheirTimes) {
  std::vector<std::string> tokens = {"\u2581hel", "lo", "\u2581world"};
  std::vector<float> times = {0.0f, 0.2f, 0.4f};
  // With durations, "hello" ends where its last token does: 1.0 + 0.2 + 0.16 = 1.36.
  expect_words(tokens_to_words(tokens, times, std::vector<float>{0.2f, 0.16f, 0.3f}, 1.0),
               {{"hello", 1.0, 1.36}, {"world", 1.4, 1.7}});
  // Without durations a token lasts until the next timestamp, so "lo" ends at 1.0 + 0.4 = 1.4. The
  // last token has no successor and gets 0.2 seconds, ending at 1.6.
  expect_words(tokens_to_words(tokens, times, std::nullopt, 1.0), {{"hello", 1.0, 1.4}, {"world", 1.4, 1.6}});
}

TEST(WordTimings, SpecialAndEmptyTokensNeverBecomeWords) {
  // The lone " " opens a word at 0.4 that stays blank and is dropped at the end. "'s" has no
  // leading marker, so it extends "it" to 0.3 + 0.05.
  std::vector<std::string> tokens = {"it", "<eos>", "", "'s", " ", "\u2581ok", "<|endoftext|>", "<>"};
  std::vector<float> times = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
  // "<>" is two bytes, not a special token: it joins the last word.
  expect_words(tokens_to_words(tokens, times, std::vector<float>(8, 0.05f), 0),
               {{"it's", 0, 0.35}, {"ok<>", 0.5, 0.75}});
}

TEST(WordTimings, RepeatedPhrases) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(drop_repeated_phrases(Words{"the", "the", "the", "cat"}), (std::vector<size_t>{0, 3}));
  EXPECT_EQ(drop_repeated_phrases(Words{"the", "the", "cat"}), (std::vector<size_t>{0, 1, 2}));
  // The two-word phrase is found three times from index 0, so 0 and 1 stay and the scan resumes at
  // 6.
  EXPECT_EQ(drop_repeated_phrases(Words{"go", "on", "go", "on", "go", "on", "now"}), (std::vector<size_t>{0, 1, 6}));
  EXPECT_EQ(drop_repeated_phrases(Words{"a", "b", "c", "d", "a", "b", "c", "d", "a", "b", "c", "d"}),
            (std::vector<size_t>{0, 1, 2, 3}));
  // Words are compared exactly, so "Yes" is no copy of "yes", and the two that are left are too
  // few to drop.
  EXPECT_EQ(drop_repeated_phrases(Words{"Yes", "yes", "yes"}), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(drop_repeated_phrases(Words{}), (std::vector<size_t>{}));
}

TEST(WordTimings, WhisperTextIsTidiedAndSpread) {
  EXPECT_EQ(tidy_whisper_text("  Thank you.  Thank you.\nThank you. "), "Thank you.");
  EXPECT_EQ(tidy_whisper_text("Sooooo good!!! yes"), "Soo good!! yes");
  EXPECT_EQ(tidy_whisper_text("ééé\u3000ok"), "éé ok");

  std::string tidied = tidy_whisper_text("Thank you. Thank you. Thank you.");
  expect_words(spread_word_times(tidied, 10.0, 11.5),
               {{"Thank", 10.0, 10.0 + 1.5 * 5 / 9}, {"you.", 10.0 + 1.5 * 5 / 9, 11.5}});
  expect_words(spread_word_times("a b", 2.0, 1.0), {{"a", 2.0, 2.0}, {"b", 2.0, 2.0}});
  EXPECT_TRUE(spread_word_times(" \t", 0, 1).empty());
}

TEST(WordTimings, RepeatsAcrossSegmentsKeepTheFirstCopysTimes) {
  std::vector<TimedWord> words = {{"go", 0, 1}, {"go", 5, 6}, {"go", 9, 10}, {"home", 11, 12}};
  expect_words(drop_repeated_words(words), {{"go", 0, 1}, {"home", 11, 12}});
}

}  // namespace
}  // namespace durira::speech
