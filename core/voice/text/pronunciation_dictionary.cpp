/*
 * Reads CMUdict text into a map from lower-case words to ARPAbet phones, and turns such a phone
 * list into an IPA-like string. Parsing keeps the phones as written; the sounds are worked out in
 * arpabet_to_ipa on each call. There piece_of translates a phone by itself, while the loop around
 * it handles the cases that depend on neighbouring phones. A digit on a phone marks a vowel and
 * its stress, and several rules test for it.
 */
#include "core/voice/text/pronunciation_dictionary.h"

#include <optional>

#include "core/base/utf8.h"
#include "core/voice/text/unicode.h"

namespace durira::voice {
namespace {

std::string_view base_of(std::string_view phone) {
  size_t end = phone.size();
  while (end > 0 && phone[end - 1] >= '0' && phone[end - 1] <= '9') --end;
  return phone.substr(0, end);
}

// The first digit of the phone, or none.
std::optional<char> stress_digit(std::string_view phone) {
  for (char c : phone) {
    if (c >= '0' && c <= '9') return c;
  }
  return std::nullopt;
}

std::string_view stress_mark(std::optional<char> digit) {
  if (digit == '1') return "ˈ";
  if (digit == '2') return "ˌ";
  return "";
}

struct PhoneRow {
  std::string_view base, text;
  bool vowel;
};
// AH and ER are absent because piece_of handles them first, as their sound depends on stress.
// Diphthongs are written as single capitals, such as "A" for EY.
constexpr PhoneRow kPhones[] = {
    {"AA", "ɑ", true},  {"AE", "æ", true},  {"AO", "ɔ", true},  {"AW", "W", true},  {"AY", "I", true},
    {"EH", "ɛ", true},  {"EY", "A", true},  {"IH", "ɪ", true},  {"IY", "i", true},  {"OW", "O", true},
    {"OY", "Y", true},  {"UH", "ʊ", true},  {"UW", "u", true},  {"CH", "ʧ", false}, {"DH", "ð", false},
    {"HH", "h", false}, {"JH", "ʤ", false}, {"NG", "ŋ", false}, {"SH", "ʃ", false}, {"TH", "θ", false},
    {"ZH", "ʒ", false}, {"B", "b", false},  {"D", "d", false},  {"F", "f", false},  {"G", "ɡ", false},
    {"K", "k", false},  {"L", "l", false},  {"M", "m", false},  {"N", "n", false},  {"P", "p", false},
    {"R", "ɹ", false},  {"S", "s", false},  {"T", "t", false},  {"V", "v", false},  {"W", "w", false},
    {"Y", "j", false},  {"Z", "z", false},
};

std::string piece_of(std::string_view phone) {
  std::string_view base = base_of(phone);
  std::optional<char> digit = stress_digit(phone);
  // AH0 gives "ə", AH1 gives "ˈʌ", and AH without a digit gives an unmarked "ʌ".
  if (base == "AH") return digit == '0' ? "ə" : std::string(stress_mark(digit)) + "ʌ";
  if (base == "ER") return digit == '0' ? "əɹ" : std::string(stress_mark(digit)) + "ɜɹ";
  for (const PhoneRow& row : kPhones) {
    if (row.base != base) continue;
    if (!row.vowel) return std::string(row.text);
    return std::string(stress_mark(digit)) + std::string(row.text);
  }
  // An unknown phone adds nothing to the word instead of failing it.
  return "";
}

}  // namespace

PronunciationDictionary parse_cmudict(std::string_view text) {
  PronunciationDictionary dictionary;
  dictionary.reserve(text.size() / 24);
  std::vector<std::string_view> tokens;
  std::vector<std::string> owned;
  size_t at = 0;
  // The bound is inclusive, yet the loop ends: when no newline is left, end is text.size() and at
  // moves one past it.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(";;;")) continue;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    tokens.clear();
    owned.clear();
    bool ascii = true;
    for (char b : line) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
    if (ascii) {
      size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !is_space(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
      }
    } else {
      // Unicode white space may separate the tokens; ill-formed bytes become U+FFFD.
      std::u32string chars = utf8::decode_lossy(line);
      size_t i = 0;
      while (i < chars.size()) {
        while (i < chars.size() && is_space(chars[i])) ++i;
        size_t start = i;
        while (i < chars.size() && !is_space(chars[i])) ++i;
        if (i > start) owned.push_back(utf8::encode(std::u32string_view(chars).substr(start, i - start)));
      }
      // Views are taken only once owned is complete, because a growing vector can move its short
      // strings and leave earlier views dangling.
      for (const std::string& token : owned) tokens.push_back(token);
    }
    if (tokens.empty()) continue;
    // Alternative pronunciations, written like "read(1)", are skipped.
    if (tokens[0].find('(') != std::string_view::npos) continue;
    std::string key = lower_case(tokens[0]);
    // The first entry for a word wins over later ones.
    if (dictionary.contains(key)) continue;
    std::vector<std::string> phones;
    phones.reserve(tokens.size() - 1);
    for (size_t i = 1; i < tokens.size(); ++i) phones.emplace_back(tokens[i]);
    dictionary.emplace(std::move(key), std::move(phones));
  }
  return dictionary;
}

std::string arpabet_to_ipa(const std::vector<std::string>& phones) {
  std::string out;
  std::string previous_piece;
  const size_t n = phones.size();
  for (size_t i = 0; i < n; ++i) {
    std::string_view phone = phones[i];
    std::string_view base = base_of(phone);
    std::string piece;
    // D or T becomes a flap between a vowel or R and an unstressed vowel. "water", W AO1 T ER0,
    // gives "wˈɔɾəɹ", while "attack" keeps its "t" because AE1 follows. The index checks keep both
    // neighbours in range.
    if ((base == "D" || base == "T") && i > 0 && i + 1 < n && (stress_digit(phones[i - 1]) || phones[i - 1] == "R") &&
        stress_digit(phones[i + 1]) == '0') {
      piece = "ɾ";
    } else {
      piece = piece_of(phone);
    }
    // A final "ə" plus L or N shrinks to "ᵊ" after a consonant: "bottle", B AA1 T AH0 L, gives
    // "bˈɑɾᵊl". The "ə" is still the tail of out, so cutting its length removes exactly that
    // piece.
    if (i == n - 1 && i >= 2 && (base == "L" || base == "N") && previous_piece == "ə" && !stress_digit(phones[i - 2])) {
      out.resize(out.size() - previous_piece.size());
      out += "ᵊ";
    }
    out += piece;
    previous_piece = std::move(piece);
  }
  return out;
}

}  // namespace durira::voice
