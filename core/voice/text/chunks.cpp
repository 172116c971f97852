/*
 * Turns a text into pieces of phonemes with their token ids, sized for one model call each.
 * Sentences are phonemized one by one; a sentence of up to 400 ids stays whole and a longer one is
 * recut at spaces. Neighbouring pieces are then joined while they fit 200 ids, and pieces under 20
 * ids are merged into a neighbour up to 400. Sizes are counted in ids rather than characters,
 * through the same lookup that produces the final ids, so a count and its list agree.
 */
#include "core/voice/text/chunks.h"

#include <array>
#include <optional>

#include "core/base/utf8.h"
#include "core/voice/text/normalise.h"
#include "core/voice/text/unicode.h"

namespace durira::voice {
namespace {

struct VocabEntry {
  char32_t character;
  int64_t id;
};

// KOKORO_VOCAB: the model's 115 token characters.
constexpr std::array<VocabEntry, 115> kKokoroVocab = {{
    {0x0024, 0},   {0x003B, 1},   {0x003A, 2},   {0x002C, 3},   {0x002E, 4},   {0x0021, 5},   {0x003F, 6},
    {0x2014, 9},   {0x2026, 10},  {0x0022, 11},  {0x0028, 12},  {0x0029, 13},  {0x201C, 14},  {0x201D, 15},
    {0x0020, 16},  {0x0303, 17},  {0x02A3, 18},  {0x02A5, 19},  {0x02A6, 20},  {0x02A8, 21},  {0x1D5D, 22},
    {0xAB67, 23},  {0x0041, 24},  {0x0049, 25},  {0x004F, 31},  {0x0051, 33},  {0x0053, 35},  {0x0054, 36},
    {0x0057, 39},  {0x0059, 41},  {0x1D4A, 42},  {0x0061, 43},  {0x0062, 44},  {0x0063, 45},  {0x0064, 46},
    {0x0065, 47},  {0x0066, 48},  {0x0068, 50},  {0x0069, 51},  {0x006A, 52},  {0x006B, 53},  {0x006C, 54},
    {0x006D, 55},  {0x006E, 56},  {0x006F, 57},  {0x0070, 58},  {0x0071, 59},  {0x0072, 60},  {0x0073, 61},
    {0x0074, 62},  {0x0075, 63},  {0x0076, 64},  {0x0077, 65},  {0x0078, 66},  {0x0079, 67},  {0x007A, 68},
    {0x0251, 69},  {0x0250, 70},  {0x0252, 71},  {0x00E6, 72},  {0x03B2, 75},  {0x0254, 76},  {0x0255, 77},
    {0x00E7, 78},  {0x0256, 80},  {0x00F0, 81},  {0x02A4, 82},  {0x0259, 83},  {0x025A, 85},  {0x025B, 86},
    {0x025C, 87},  {0x025F, 90},  {0x0261, 92},  {0x0265, 99},  {0x0268, 101}, {0x026A, 102}, {0x029D, 103},
    {0x026F, 110}, {0x0270, 111}, {0x014B, 112}, {0x0273, 113}, {0x0272, 114}, {0x0274, 115}, {0x00F8, 116},
    {0x0278, 118}, {0x03B8, 119}, {0x0153, 120}, {0x0279, 123}, {0x027E, 125}, {0x027B, 126}, {0x0281, 128},
    {0x027D, 129}, {0x0282, 130}, {0x0283, 131}, {0x0288, 132}, {0x02A7, 133}, {0x028A, 135}, {0x028B, 136},
    {0x028C, 138}, {0x0263, 139}, {0x0264, 140}, {0x03C7, 142}, {0x028E, 143}, {0x0292, 147}, {0x0294, 148},
    {0x02C8, 156}, {0x02CC, 157}, {0x02D0, 158}, {0x02B0, 162}, {0x02B2, 164}, {0x2193, 169}, {0x2192, 171},
    {0x2197, 172}, {0x2198, 173}, {0x1D7B, 177},
}};

// Gives nothing for a character outside the vocabulary; callers drop such characters.
std::optional<int64_t> id_of(char32_t c) {
  static const auto table = [] {
    // The characters below U+0400 by direct index; the few above by search.
    std::array<int16_t, 0x400> low{};
    // Minus one marks a character without an id, because 0 is a real id in the table.
    low.fill(-1);
    for (const VocabEntry& entry : kKokoroVocab) {
      if (entry.character < low.size()) low[entry.character] = static_cast<int16_t>(entry.id);
    }
    return low;
  }();
  if (c < table.size()) {
    if (table[c] < 0) return std::nullopt;
    return table[c];
  }
  // Characters such as the em dash (U+2014) lie above the direct table and are found by a linear
  // search.
  for (const VocabEntry& entry : kKokoroVocab) {
    if (entry.character == c) return entry.id;
  }
  return std::nullopt;
}

template <class Each>
void each_id(std::string_view phonemes, Each&& each) {
  std::u32string chars = utf8::decode_lossy(phonemes);
  for (char32_t c : chars) {
    if (std::optional<int64_t> id = id_of(c)) each(*id);
  }
}

// True for empty text too. Such a sentence would cost a model call without a sound to speak.
bool says_nothing(std::string_view phonemes) {
  for (char32_t c : utf8::decode_lossy(phonemes)) {
    if (!is_space(c) && c != U'"' && !is_phoneme_punctuation(c)) return false;
  }
  return true;
}

bool ends_with_break(std::string_view word) {
  return word.ends_with(':') || word.ends_with(';') || word.ends_with(',') || word.ends_with("\u2014");
}

// The space is a token itself (id 16), which is why the size sums in this file add 1 for each
// join.
void join(std::string& into, std::string_view piece) {
  into += ' ';
  into += piece;
}

// Cuts a sentence of more than 400 ids at spaces into runs of at most 200 ids, preferring a break character.
void recut(std::string_view phonemes, std::vector<std::string>& pieces) {
  std::vector<std::string_view> words;
  // The `<=` lets a trailing space produce a last empty word, so joining the words again restores
  // the spacing. The words are views into `phonemes`.
  for (size_t at = 0; at <= phonemes.size();) {
    size_t space = phonemes.find(' ', at);
    if (space == std::string_view::npos) space = phonemes.size();
    words.push_back(phonemes.substr(at, space - at));
    at = space + 1;
  }
  std::vector<size_t> counts;
  for (std::string_view word : words) counts.push_back(phoneme_id_count(word));
  size_t start = 0;
  while (start < words.size()) {
    // A word too long for a run on its own becomes one piece with its first 200 ids, and the loop
    // moves on to the next word. Characters without an id cost nothing and stay in the text.
    if (counts[start] > kRunIds) {
      std::string piece;
      size_t size = 0;
      std::u32string chars = utf8::decode_lossy(words[start]);
      for (char32_t c : chars) {
        size_t cost = id_of(c) ? 1 : 0;
        if (size + cost > kRunIds) break;
        utf8::append(piece, c);
        size += cost;
      }
      pieces.push_back(std::move(piece));
      ++start;
      continue;
    }
    // Takes words while they fit, counting the space before each. With counts 120, 60 and 30 the
    // run grows to 181 and stops, because 212 would pass 200.
    size_t end = start + 1, size = counts[start];
    while (end < words.size() && size + 1 + counts[end] <= kRunIds) size += 1 + counts[end++];
    // When words remain, the run is shortened to end at its last break character, so the cut falls
    // on a pause. Without a break it keeps its full length. At least one word stays in the run, so
    // the loop moves forward.
    if (end < words.size()) {
      // The index is compared before it is decremented, so the search reaches `start` without
      // wrapping below zero.
      for (size_t last = end; last-- > start;) {
        if (ends_with_break(words[last])) {
          end = last + 1;
          break;
        }
      }
    }
    std::string piece(words[start]);
    for (size_t i = start + 1; i < end; ++i) join(piece, words[i]);
    pieces.push_back(std::move(piece));
    start = end;
  }
}

}  // namespace

std::vector<int64_t> phoneme_ids(std::string_view phonemes) {
  std::vector<int64_t> ids;
  // The byte length is an upper bound, since a character takes at least one byte and gives at most
  // one id.
  ids.reserve(phonemes.size());
  each_id(phonemes, [&](int64_t id) { ids.push_back(id); });
  return ids;
}

size_t phoneme_id_count(std::string_view phonemes) {
  size_t count = 0;
  each_id(phonemes, [&](int64_t) { ++count; });
  return count;
}

ChunkedText kokoro_chunks(const PhonemeContext& context, std::string_view text) {
  ChunkedText result;
  std::vector<std::string> pieces;
  for (const std::string& sentence : split_sentences(normalise_text(text))) {
    std::string phonemes = phonemize_sentence(context, sentence, result.guessed);
    if (says_nothing(phonemes)) continue;
    // A whole sentence may be twice as long as a joined run, which spares it a cut in the middle.
    if (phoneme_id_count(phonemes) <= kWholeSentenceIds) {
      pieces.push_back(std::move(phonemes));
    } else {
      recut(phonemes, pieces);
    }
  }

  std::vector<std::string> joined;
  for (std::string& piece : pieces) {
    // Pieces of 150 and 40 ids make 191 and are joined; two of 150 would make 301 and stay apart.
    if (!joined.empty() && phoneme_id_count(joined.back()) + phoneme_id_count(piece) + 1 <= kRunIds) {
      join(joined.back(), piece);
    } else {
      joined.push_back(std::move(piece));
    }
  }

  for (size_t i = 0; i < joined.size();) {
    size_t count = phoneme_id_count(joined[i]);
    if (count >= kShortPieceIds) {
      ++i;
      continue;
    }
    // A short piece may go past the 200 limit here: 190 and 15 ids stayed apart at 206 above and
    // are merged now. After the erase, `i` already names the next piece, so it is not advanced.
    if (i > 0 && phoneme_id_count(joined[i - 1]) + count + 1 <= kShortMergeIds) {
      join(joined[i - 1], joined[i]);
      joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // With no room before it, the short piece absorbs the one after it. It is then looked at
    // again, as it may still be under 20 ids.
    if (i + 1 < joined.size() && count + phoneme_id_count(joined[i + 1]) + 1 <= kShortMergeIds) {
      join(joined[i], joined[i + 1]);
      joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      continue;
    }
    ++i;
  }

  for (std::string& piece : joined) {
    // The ids are taken from the final text, after the merges, and before the string is moved
    // away.
    std::vector<int64_t> ids = phoneme_ids(piece);
    result.chunks.push_back({std::move(piece), std::move(ids)});
  }
  return result;
}

}  // namespace durira::voice
