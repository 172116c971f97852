// Seeded random texts and mutated checkpoints: every text gives well-formed chunks, every checkpoint loads or is
// refused with one of its sentences. Run under the sanitizers too (scripts/voice-sanitizers.sh).
#include <gtest/gtest.h>

#include <random>

#include "core/base/utf8.h"
#include "core/voice/text/chunks.h"

namespace durira::voice {
namespace {

TEST(RandomInput, TextsOfTrickyCharactersGiveWellFormedChunks) {
  // Mixes characters with a role in number, currency, unit and sentence handling with private-use
  // marks, several kinds of dash and space, and letters such as U+0130 whose lower-case form is
  // longer than one character.
  const std::u32string alphabet =
      U"0123456789 ,.:;-/%°$£€¥₨\uE000\uE001\uE002\u2212\u2013\u2014\u2026'\"()#&+=@~*<>|\n\t\u00A0\u3000"
      U"aeiklmnpsxAKMBpiFCstndrhSTUVWXYZ\u00E9\u00C6\u00DF\u0130\u0131\u010B";
  const char* const words[] = {"Mr.", "St.", "Dr.", "USD", "Rs.",   "e.g.",  "U.S.", "Jan",   "May",    "am",   "pm",
                               "k",   "km",  "x",   "bn",  "1080p", "1,000", "3.14", "10:30", "iPhone", "URLs", "IDs"};
  const PronunciationDictionary dictionary = parse_cmudict("A AH0\nKM K EY1 EH1 M\nMAY M EY1\n");
  PhonemeContext context{dictionary, nullptr};
  // The fixed seed, together with plain remainders instead of library distributions, repeats the
  // same texts on every platform, so a failing round can be run again.
  std::mt19937 random(32);
  for (int round = 0; round < 1500; ++round) {
    std::u32string text;
    const size_t length = random() % 80;
    for (size_t i = 0; i < length; ++i) {
      // About one piece in six is a whole abbreviation, unit or number, since single random
      // characters would seldom form one.
      if (random() % 6 == 0) {
        text += utf8::decode_lossy(words[random() % std::size(words)]);
      } else {
        text += alphabet[random() % alphabet.size()];
      }
    }
    std::string bytes = utf8::encode(text);
    // In about a quarter of the rounds one byte is overwritten, which can break the UTF-8. The
    // phonemes must still come out valid.
    if (random() % 4 == 0 && !bytes.empty()) bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    ChunkedText chunked = kokoro_chunks(context, bytes);
    // A text with nothing to speak may give no chunks, but a chunk that exists must have ids, stay
    // within the merge limit and carry exactly the ids its phonemes map to.
    for (const PhonemeChunk& chunk : chunked.chunks) {
      ASSERT_TRUE(utf8::is_valid(chunk.phonemes)) << bytes;
      ASSERT_FALSE(chunk.ids.empty()) << bytes;
      ASSERT_LE(chunk.ids.size(), kShortMergeIds) << bytes;
      ASSERT_EQ(chunk.ids, phoneme_ids(chunk.phonemes)) << bytes;
    }
  }
}

TEST(RandomInput, MutatedCheckpointsLoadOrAreRefusedWithASentence) {
  // A stored archive of the twelve arrays (hidden size 1, embeddings of 1), made once and then damaged.
  auto npy = [](const std::string& shape, size_t values) {
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + shape + "), }\n";
    // The explicit length of 8 keeps the final zero byte, where a plain conversion from the
    // literal would stop after seven.
    std::string b = std::string("\x93NUMPY\x01\x00", 8);
    b += static_cast<char>(header.size() & 0xFF);
    b += static_cast<char>(header.size() >> 8);
    // The values are zero floats of four bytes each, so the count must match the product of the
    // shape: "29, 1" needs 29 values and 116 bytes.
    return b + header + std::string(values * 4, '\0');
  };
  const std::pair<std::string, std::string> arrays[] = {
      {"enc_emb", npy("29, 1", 29)}, {"enc_w_ih", npy("3, 1", 3)}, {"enc_w_hh", npy("3, 1", 3)},
      {"enc_b_ih", npy("3,", 3)},    {"enc_b_hh", npy("3,", 3)},   {"dec_emb", npy("74, 1", 74)},
      {"dec_w_ih", npy("3, 1", 3)},  {"dec_w_hh", npy("3, 1", 3)}, {"dec_b_ih", npy("3,", 3)},
      {"dec_b_hh", npy("3,", 3)},    {"fc_w", npy("74, 1", 74)},   {"fc_b", npy("74,", 74)}};
  // Appends v with its lowest byte first, so 12 in two bytes is 0C 00. Bytes past the fourth are
  // written as zero without a shift, since shifting a 32-bit value by 32 or more is undefined;
  // this lets one call fill 22 bytes with zeros.
  auto le = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(i < 4 ? (v >> (8 * i)) & 0xFF : 0);
  };
  std::string archive, directory;
  for (const auto& [name, data] : arrays) {
    // Taken before the local header is appended, because the directory record must point at the
    // header's first byte.
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    const std::string file = name + ".npy";
    // The 22 zero bytes include the method, where zero means stored, and the sizes. The real sizes
    // stand only in the directory record written below.
    le(archive, 0x04034b50, 4), le(archive, 0, 22), le(archive, static_cast<uint32_t>(file.size()), 2);
    le(archive, 0, 2);
    archive += file + data;
    le(directory, 0x02014b50, 4), le(directory, 0, 16);
    le(directory, static_cast<uint32_t>(data.size()), 4), le(directory, static_cast<uint32_t>(data.size()), 4);
    le(directory, static_cast<uint32_t>(file.size()), 2), le(directory, 0, 12), le(directory, offset, 4);
    directory += file;
  }
  const uint32_t directory_at = static_cast<uint32_t>(archive.size());
  archive += directory;
  // The end record repeats the entry count of 12, then gives the directory's size and start.
  // Adding an array means changing both counts.
  le(archive, 0x06054b50, 4), le(archive, 0, 4), le(archive, 12, 2), le(archive, 12, 2);
  le(archive, static_cast<uint32_t>(directory.size()), 4), le(archive, directory_at, 4), le(archive, 0, 2);
  auto load = [](const std::string& bytes) {
    return load_g2p_checkpoint(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  };
  // The undamaged archive has to load, or the refusals counted below would say nothing about the
  // damage.
  ASSERT_TRUE(load(archive)) << load(archive).error();

  // These are beginnings of messages, compared with starts_with, because some go on with a detail
  // such as an array's name.
  const char* const sentences[] = {
      "the checkpoint is not a zip", "the checkpoint is cut short", "the checkpoint's",
      "the checkpoint has no ",      "a weight is not a matrix",    "a bias is not a vector"};
  std::mt19937 random(32);
  size_t refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = archive;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    // About one round in five also cuts the archive, possibly to nothing. Any cut removes at least
    // part of the end record.
    if (random() % 5 == 0) damaged.resize(random() % damaged.size());
    Result<G2pModel> model = load(damaged);
    if (model) {
      // Damage inside the weights can still load, leaving arbitrary float bits, even NaN. Spelling
      // must nevertheless stop within 20 phones.
      EXPECT_LE(g2p_spell(*model, "abc").size(), 20u);
      continue;
    }
    ++refused;
    bool known = false;
    for (const char* sentence : sentences) known = known || model.error().starts_with(sentence);
    EXPECT_TRUE(known) << model.error();
  }
  // Keeps the test from passing when damage is hardly ever noticed: more than a third of the 3000
  // rounds must be refused.
  EXPECT_GT(refused, 1000u);
}

}  // namespace
}  // namespace durira::voice
