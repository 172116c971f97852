/*
 * Turns integers and written digit strings into English words. Cardinals are built by recursion
 * over a table of scales; ordinals take the finished cardinal and rewrite its last word, and
 * plurals treat the text they are given the same way. Written numbers are parsed to 64 bits first,
 * then read as a year, a cardinal or single digits. Nothing is kept between calls.
 */
#include "core/voice/text/number_words.h"

#include <array>

namespace durira::voice {
namespace {

constexpr std::array<std::string_view, 20> kUnits = {
    "zero", "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",
    "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The first two entries are never read, because append_cardinal takes values below 20 from kUnits.
constexpr std::array<std::string_view, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                                    "fifty", "sixty", "seventy", "eighty", "ninety"};

struct Scale {
  uint64_t value;
  std::string_view word;
};
// Kept from largest to smallest, since append_cardinal stops at the first scale that fits.
constexpr std::array<Scale, 5> kScales = {{{1'000'000'000'000, "trillion"},
                                           {1'000'000'000, "billion"},
                                           {1'000'000, "million"},
                                           {1'000, "thousand"},
                                           {100, "hundred"}}};

struct Irregular {
  std::string_view cardinal, ordinal;
};
constexpr std::array<Irregular, 7> kIrregularOrdinals = {{{"one", "first"},
                                                          {"two", "second"},
                                                          {"three", "third"},
                                                          {"five", "fifth"},
                                                          {"eight", "eighth"},
                                                          {"nine", "ninth"},
                                                          {"twelve", "twelfth"}}};

void append_cardinal(std::string& out, uint64_t n) {
  if (n < 20) {
    out += kUnits[n];
    return;
  }
  if (n < 100) {
    out += kTens[n / 10];
    if (n % 10) {
      out += '-';
      out += kUnits[n % 10];
    }
    return;
  }
  for (const Scale& scale : kScales) {
    if (n < scale.value) continue;
    // Both the count and the remainder are smaller than n, so the recursion ends. 1,250 gives "one
    // thousand", then 250 gives "two hundred fifty". A zero remainder is skipped, or 1,000 would
    // end in "zero".
    append_cardinal(out, n / scale.value);
    out += ' ';
    out += scale.word;
    if (n % scale.value) {
      out += ' ';
      append_cardinal(out, n % scale.value);
    }
    return;
  }
}

// The position just after the last space or hyphen, or 0.
size_t last_word_start(std::string_view words) {
  size_t at = words.find_last_of(" -");
  return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

std::string cardinal_words(uint64_t n) {
  std::string out;
  append_cardinal(out, n);
  return out;
}

// Changes just the word after the last space or hyphen: 21 goes from "twenty-one" to
// "twenty-first", 20 from "twenty" to "twentieth", and 100 takes a plain "th" on "hundred".
std::string ordinal_words(uint64_t n) {
  std::string words = cardinal_words(n);
  size_t start = last_word_start(words);
  std::string_view last = std::string_view(words).substr(start);
  for (const Irregular& form : kIrregularOrdinals) {
    if (last == form.cardinal) return words.substr(0, start) + std::string(form.ordinal);
  }
  if (last.ends_with('y')) {
    words.pop_back();
    return words + "ieth";
  }
  return words + "th";
}

std::string plural_words(std::string_view words) {
  std::string out(words);
  std::string_view last = words.substr(last_word_start(words));
  if (last.ends_with('y')) {
    out.pop_back();
    return out + "ies";
  }
  if (last.ends_with('x')) return out + "es";
  return out + "s";
}

std::string_view digit_name(unsigned digit) { return kUnits[digit]; }

std::string digit_names(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 5);
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (!out.empty()) out += ' ';
    out += kUnits[c - '0'];
  }
  return out;
}

std::optional<uint64_t> parse_whole(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so value * 10 + digit cannot wrap. With 1844674407370955161 so
    // far, a 5 still fits and reaches UINT64_MAX, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string number_words(std::string_view integer, std::optional<std::string_view> fraction, bool year) {
  std::string out;
  std::optional<uint64_t> value = parse_whole(integer);
  // "007" is read "zero zero seven", while a lone "0" stays a cardinal. Text that fails to parse
  // also lands here, and its non-digits are dropped.
  if (!value || (integer.size() >= 2 && integer[0] == '0')) {
    out = digit_names(integer);
  } else if (year && !fraction && integer.size() == 4 &&
             ((*value >= 1100 && *value <= 1999) || (*value >= 2010 && *value <= 2099))) {
    // The year is read as two pairs: 1900 is "nineteen hundred", 1905 "nineteen oh five", 1984
    // "nineteen eighty-four". 2000 to 2009 lie outside the ranges and read as cardinals, so 2005
    // is "two thousand five".
    uint64_t high = *value / 100, low = *value % 100;
    out = cardinal_words(high);
    if (low == 0) {
      out += " hundred";
    } else if (low < 10) {
      out += " oh ";
      out += kUnits[low];
    } else {
      out += ' ';
      out += cardinal_words(low);
    }
  } else {
    out = cardinal_words(*value);
  }
  if (fraction) {
    out += " point ";
    out += digit_names(*fraction);
  }
  return out;
}

}  // namespace durira::voice
