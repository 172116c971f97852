#include "core/voice/text/chunks.h"

#include <gtest/gtest.h>

namespace durira::voice {
namespace {

std::string repeat(std::string_view word, size_t times, std::string_view between = " ") {
  std::string out;
  for (size_t i = 0; i < times; ++i) {
    if (i) out += between;
    out += word;
  }
  return out;
}

// "aaa" is one id, "bb" two; "long" is 450 ids without a space.
const PronunciationDictionary& dictionary() {
  static const PronunciationDictionary d = parse_cmudict("AAA AA0\nBB B AA0\nLONG " + repeat("AA0", 450) + "\n");
  return d;
}

// A sentence whose phonemes are exactly `ids` ids (at least 2), full stop included.
std::string sentence_of(size_t ids) {
  if (ids % 2 == 0) return repeat("aaa", ids / 2) + ".";
  return repeat("aaa", (ids - 3) / 2) + " bb.";
}

std::vector<size_t> chunk_sizes(std::string_view text) {
  PhonemeContext context{dictionary(), nullptr};
  std::vector<size_t> sizes;
  for (const PhonemeChunk& chunk : kokoro_chunks(context, text).chunks) {
    EXPECT_EQ(chunk.ids, phoneme_ids(chunk.phonemes));
    sizes.push_back(chunk.ids.size());
  }
  return sizes;
}

using Sizes = std::vector<size_t>;

TEST(Chunks, SentenceSizesAreWhatTheTestsBuild) {
  EXPECT_EQ(chunk_sizes(sentence_of(120)), Sizes{120});
  EXPECT_EQ(chunk_sizes(sentence_of(79)), Sizes{79});
}

TEST(Chunks, NeighboursJoinWhileTheyFitInARun) {
  EXPECT_EQ(chunk_sizes(sentence_of(120) + " " + sentence_of(79)), Sizes{200});
  EXPECT_EQ(chunk_sizes(sentence_of(120) + " " + sentence_of(80)), (Sizes{120, 80}));
  EXPECT_EQ(chunk_sizes(sentence_of(50) + " " + sentence_of(50) + " " + sentence_of(50)), Sizes{152});
}

TEST(Chunks, ShortPiecesJoinANeighbourWithinFourHundred) {
  EXPECT_EQ(chunk_sizes(sentence_of(390) + " " + sentence_of(10) + " " + sentence_of(250)), (Sizes{390, 261}));
  EXPECT_EQ(chunk_sizes(sentence_of(389) + " " + sentence_of(10) + " " + sentence_of(250)), (Sizes{400, 250}));
  EXPECT_EQ(chunk_sizes(sentence_of(395) + " " + sentence_of(19) + " " + sentence_of(395)), (Sizes{395, 19, 395}));
  EXPECT_EQ(chunk_sizes(sentence_of(6)), Sizes{6});
}

TEST(Chunks, LongSentencesAreRecutAtWordsPreferringBreaks) {
  EXPECT_EQ(chunk_sizes(sentence_of(400)), Sizes{400});
  // Runs of 199, 197 and 3 ids; the short last one then joins the one before it.
  EXPECT_EQ(chunk_sizes(sentence_of(401)), (Sizes{199, 201}));
  // 210 words, a comma after the 60th: the first run ends there, not after the 100th word.
  std::string text = repeat("aaa", 60) + ", " + repeat("aaa", 90) + " " + repeat("aaa", 60) + ".";
  PhonemeContext context{dictionary(), nullptr};
  ChunkedText chunked = kokoro_chunks(context, text);
  ASSERT_GE(chunked.chunks.size(), 2u);
  EXPECT_TRUE(chunked.chunks[0].phonemes.ends_with("ɑ,"));
  EXPECT_EQ(chunked.chunks[0].ids.size(), 120u);
  // A full stop inside a sentence is no break character: the first run takes all 100 words that fit.
  EXPECT_EQ(chunk_sizes(repeat("aaa", 59) + " aaa.aaa " + repeat("aaa", 150) + "."), (Sizes{200, 199, 22}));
}

TEST(Chunks, AWordLongerThanARunIsCutToItsFirstTwoHundredIds) {
  EXPECT_EQ(chunk_sizes("long"), Sizes{200});
  // Pieces of 1, 200 and 1 ids: the short ones join their neighbours.
  EXPECT_EQ(chunk_sizes("aaa long aaa"), (Sizes{204}));
}

TEST(Chunks, NothingToSayGivesNoChunksAndGuessesRepeat) {
  EXPECT_TRUE(chunk_sizes("").empty());
  EXPECT_TRUE(chunk_sizes("  ... !!! \"?\" \n ; , ").empty());
  PhonemeContext context{dictionary(), nullptr};
  ChunkedText chunked = kokoro_chunks(context, "Zig zig. ZIG!");
  EXPECT_EQ(chunked.guessed, (GuessedWords{"Zig", "zig", "ZIG"}));
  ASSERT_EQ(chunked.chunks.size(), 1u);
  EXPECT_EQ(chunked.chunks[0].phonemes, "zˈi ˈI ʤˈi zˈi ˈI ʤˈi. zˈi ˈI ʤˈi!");
}

TEST(Chunks, IdsComeFromTheTokenTable) {
  EXPECT_EQ(phoneme_ids("$;:,.!?\u2014\u2026\"()\u201C\u201D "),
            (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(phoneme_ids("ðə kˈæt"), (std::vector<int64_t>{81, 83, 16, 53, 156, 72, 62}));
  EXPECT_EQ(phoneme_ids("AIOWYᵊɾʧʤŋˌᵻ"), (std::vector<int64_t>{24, 25, 31, 39, 41, 42, 125, 133, 82, 112, 157, 177}));
  EXPECT_EQ(phoneme_ids("a#b\u00E9"), (std::vector<int64_t>{43, 44}));
}

}  // namespace
}  // namespace durira::voice
