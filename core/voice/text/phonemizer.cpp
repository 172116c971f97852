/*
 * Splits a sentence into words of ASCII letters and apostrophes and joins their phonemes with
 * spaces. phonemize_sentence hands a word to phonemize_word, unless a spell mark sends it to
 * spell_letters. phonemize_word tries the dictionary through lookup_word and falls back on
 * guess_word, which may cut the word up and call phonemize_word again on the pieces. A word that
 * resists all this is added to the caller's guessed list, then spelled or passed to the
 * letter-to-sound model. Digits are dropped, so numbers must already be words.
 */
#include "core/voice/text/phonemizer.h"

#include <algorithm>
#include <array>

#include "core/base/utf8.h"
#include "core/voice/text/number_reading.h"
#include "core/voice/text/unicode.h"

namespace durira::voice {
namespace {

struct WeakForm {
  std::string_view word, phonemes;
};
// Checked before the dictionary, so these words ignore any entry they have there.
constexpr std::array<WeakForm, 7> kWeakForms = {
    {{"a", "ɐ"}, {"to", "tə"}, {"of", "əv"}, {"for", "fəɹ"}, {"and", "ənd"}, {"the", "ðə"}, {"from", "fɹəm"}}};

// Words that keep their dictionary sounds but lose the stress marks. Those also in kWeakForms are
// answered earlier and never reach this list.
constexpr std::array<std::string_view, 84> kUnstressed = {
    "a",    "an",    "the",   "and",   "or",   "but",   "nor",  "so",     "if",      "as",     "than",  "that",
    "this", "these", "those", "at",    "by",   "for",   "from", "in",     "into",    "of",     "off",   "on",
    "onto", "out",   "over",  "to",    "up",   "upon",  "with", "within", "without", "i",      "me",    "my",
    "mine", "we",    "us",    "our",   "you",  "your",  "he",   "him",    "his",     "she",    "her",   "it",
    "its",  "they",  "them",  "their", "is",   "am",    "are",  "was",    "were",    "be",     "been",  "being",
    "has",  "have",  "had",   "do",    "does", "did",   "will", "would",  "shall",   "should", "can",   "could",
    "may",  "might", "must",  "not",   "no",   "there", "here", "who",    "whom",    "whose",  "which", "what"};

constexpr std::array<std::string_view, 26> kLetterNames = {
    "ˈA",  "bˈi", "sˈi", "dˈi",  "ˈi",  "ˈɛf", "ʤˈi", "ˈAʧ", "ˈI",  "ʤˈA",       "kˈA",  "ˈɛl", "ˈɛm",
    "ˈɛn", "ˈO",  "pˈi", "kjˈu", "ˈɑɹ", "ˈɛs", "tˈi", "jˈu", "vˈi", "dˈʌbᵊljˌu", "ˈɛks", "wˈI", "zˈi"};

constexpr std::string_view kPrimary = "ˈ", kSecondary = "ˌ";

std::string without_stress(std::string phonemes) {
  for (std::string_view mark : {kPrimary, kSecondary}) {
    for (size_t at = phonemes.find(mark); at != std::string::npos; at = phonemes.find(mark, at)) {
      phonemes.erase(at, mark.size());
    }
  }
  return phonemes;
}

const std::vector<std::string>* entry_of(const PronunciationDictionary& dictionary, std::string_view word) {
  auto found = dictionary.find(word);
  return found == dictionary.end() ? nullptr : &found->second;
}

std::optional<std::string> with_suffix(const PronunciationDictionary& dictionary, std::string_view stem) {
  const std::vector<std::string>* entry = entry_of(dictionary, stem);
  if (!entry) return std::nullopt;
  std::string phonemes = arpabet_to_ipa(*entry);
  phonemes += plural_suffix(phonemes);
  return phonemes;
}

bool all_ascii_upper(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

bool is_phoneme_punctuation(char32_t c) {
  switch (c) {
    case U'!':
    case U',':
    case U'.':
    case U':':
    case U';':
    case U'?':
    case 0x2014:
    case 0x2026: return true;
    default: return false;
  }
}

std::string spell_letters(std::string_view word) {
  std::string out;
  for (char c : word) {
    char32_t lower = ascii_lower(static_cast<unsigned char>(c));
    if (!is_ascii_lower(lower)) continue;
    if (!out.empty()) out += ' ';
    out += kLetterNames[lower - U'a'];
  }
  return out;
}

// The last sound decides the ending, so stress marks are passed over: "t" gives "s", "ʃ" gives
// "ɪz", and vowels or voiced sounds such as "d" give "z". An empty string also gives "z".
std::string_view plural_suffix(std::string_view phonemes) {
  std::u32string chars = utf8::decode_lossy(phonemes);
  for (size_t i = chars.size(); i-- > 0;) {
    char32_t c = chars[i];
    if (c == 0x02C8 || c == 0x02CC) continue;
    switch (c) {
      case U'f':
      case U'k':
      case U'p':
      case U't':
      case 0x03B8:  // θ
        return "s";
      case U's':
      case U'z':
      case 0x0283:  // ʃ
      case 0x0292:  // ʒ
      case 0x02A4:  // ʤ
      case 0x02A7:  // ʧ
        return "ɪz";
      default: return "z";
    }
  }
  return "z";
}

std::optional<std::string> lookup_word(const PronunciationDictionary& dictionary, std::string_view word) {
  for (const WeakForm& weak : kWeakForms) {
    if (weak.word == word) return std::string(weak.phonemes);
  }
  if (const std::vector<std::string>* entry = entry_of(dictionary, word)) {
    std::string phonemes = arpabet_to_ipa(*entry);
    if (std::find(kUnstressed.begin(), kUnstressed.end(), word) != kUnstressed.end()) {
      phonemes = without_stress(std::move(phonemes));
    }
    return phonemes;
  }
  // Both endings are two characters long, so "cat's" and "cats'" each leave "cat". The added sound
  // is then chosen from the stem's phonemes. If the stem has no entry, the plain "s" rule below is
  // still tried.
  if (word.size() >= 4 && (word.ends_with("'s") || word.ends_with("s'"))) {
    if (std::optional<std::string> found = with_suffix(dictionary, word.substr(0, word.size() - 2))) return found;
  }
  if (word.size() >= 3 && word.ends_with('s')) return with_suffix(dictionary, word.substr(0, word.size() - 1));
  return std::nullopt;
}

std::string guess_word(const PhonemeContext& context, std::string_view word, GuessedWords& guessed) {
  if (std::optional<std::string> known = lookup_word(context.dictionary, ascii_lower_case(word))) return *known;

  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  std::vector<size_t> splits;
  for (size_t p = 1; p < word.size(); ++p) {
    if (!upper(word[p])) continue;
    // A piece starts at a capital after a small letter, or at the last capital of a run when a
    // small letter follows: "HTTPServer" gives "HTTP" and "Server". Pieces are shorter than the
    // word, so the recursion through phonemize_word ends.
    if (lower(word[p - 1]) || (upper(word[p - 1]) && p + 1 < word.size() && lower(word[p + 1]))) splits.push_back(p);
  }
  if (!splits.empty()) {
    std::string out;
    size_t start = 0;
    splits.push_back(word.size());
    for (size_t split : splits) {
      if (!out.empty()) out += ' ';
      out += phonemize_word(context, word.substr(start, split - start), guessed);
      start = split;
    }
    return out;
  }

  if (word.find('\'') == std::string_view::npos && word.size() >= 8) {
    std::string lowered = ascii_lower_case(word);
    std::string_view whole = lowered;
    size_t best_split = 0, best_shorter = 0;
    for (size_t split = 4; split + 4 <= whole.size(); ++split) {
      if (!entry_of(context.dictionary, whole.substr(0, split)) || !entry_of(context.dictionary, whole.substr(split))) {
        continue;
      }
      size_t shorter = std::min(split, whole.size() - split);
      // Prefers the most even split; on a tie the earlier one stays. In a ten-letter word, split 5
      // scores 5 and beats splits 4 and 6, which score 4, provided both halves have entries.
      if (shorter > best_shorter) {
        best_shorter = shorter;
        best_split = split;
      }
    }
    if (best_split) {
      return arpabet_to_ipa(*entry_of(context.dictionary, whole.substr(0, best_split))) +
             arpabet_to_ipa(*entry_of(context.dictionary, whole.substr(best_split)));
    }
  }

  // Reached only when the lookup, the case pieces and the compound halves have all failed, so
  // words resolved by those steps stay off the list.
  guessed.emplace_back(word);
  std::string letters;
  for (char c : word) {
    char32_t l = ascii_lower(static_cast<unsigned char>(c));
    if (is_ascii_lower(l)) letters.push_back(static_cast<char>(l));
  }
  // Short all-capital words are read as initialisms; from six letters on they go to the model if
  // there is one. An apostrophe also fails the test, because it is not a capital.
  if (letters.size() < 6 && all_ascii_upper(word)) return spell_letters(word);
  if (context.g2p) return arpabet_to_ipa(g2p_spell(*context.g2p, letters));
  return spell_letters(word);
}

std::string phonemize_word(const PhonemeContext& context, std::string_view word, GuessedWords& guessed) {
  std::optional<std::string_view> stem;
  if (word.size() >= 2 && (word.ends_with("'s") || word.ends_with("'S"))) {
    stem = word.substr(0, word.size() - 2);
  } else if (word.size() >= 3 && word.ends_with('s') && all_ascii_upper(word.substr(0, word.size() - 1))) {
    stem = word.substr(0, word.size() - 1);
  }
  // Must come before the lookup, which lower-cases the word and would read "US" as the pronoun
  // "us".
  if (word == "US" || word == "ID") return spell_letters(word);
  if (stem && (*stem == "US" || *stem == "ID")) {
    std::string spelled = spell_letters(*stem);
    return spelled + std::string(plural_suffix(spelled));
  }
  if (std::optional<std::string> known = lookup_word(context.dictionary, ascii_lower_case(word))) return *known;
  if (stem) {
    std::string guessed_stem = guess_word(context, *stem, guessed);
    return guessed_stem + std::string(plural_suffix(guessed_stem));
  }
  return guess_word(context, word, guessed);
}

std::string phonemize_sentence(const PhonemeContext& context, std::string_view sentence, GuessedWords& guessed) {
  std::u32string chars = utf8::decode_lossy(sentence);
  std::string out;
  std::string buffer;
  bool spell = false;
  // Ends the word in the buffer, if there is one. It reads spell, so it has to run before that
  // flag changes.
  auto finish = [&]() {
    std::string_view word = buffer;
    while (!word.empty() && word.front() == '\'') word.remove_prefix(1);
    while (!word.empty() && word.back() == '\'') word.remove_suffix(1);
    if (!word.empty()) {
      std::string phonemes = spell ? spell_letters(word) : phonemize_word(context, word, guessed);
      if (!out.empty()) out += ' ';
      out += phonemes;
    }
    buffer.clear();
  };
  for (char32_t c : chars) {
    if (c == U'-') c = U' ';
    if (is_ascii_letter(c) || c == U'\'') {
      buffer.push_back(static_cast<char>(c));
    } else if (c == kSpellMark) {
      finish();
      // Holds until a character other than a letter, apostrophe or mark, so even a space right
      // after the mark cancels it. A marked "A" gives the letter name "ˈA", an unmarked one the
      // weak form "ɐ".
      spell = true;
    } else {
      finish();
      // Punctuation follows the phonemes before it without a space; the next word adds its own.
      if (is_phoneme_punctuation(c)) utf8::append(out, c);
      spell = false;
    }
  }
  finish();
  // Only the joining spaces are white space here.
  size_t first = out.find_first_not_of(' ');
  // This return is needed, since substr with npos as its start would throw.
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') + 1 - first);
}

}  // namespace durira::voice
