/*
 * Replaces the numbers in a text with words, along with the signs, units and suffixes that change
 * how they are read. read_numbers walks the text once and, at a digit, minus or currency sign,
 * asks read_number_at for the longest expression there. That runs read_step, which tries the forms
 * from the most specific to the plainest: clock times, ordinals and decades first, then
 * percentages, ranges and fractions, then units and scales, and last a bare number. The output
 * written so far is passed along, because a day after a month name is read as an ordinal. Text
 * that no form accepts is copied character by character.
 */
#include "core/voice/text/number_reading.h"

#include <array>
#include <cstdint>

#include "core/base/utf8.h"
#include "core/voice/text/number_words.h"
#include "core/voice/text/unicode.h"

namespace durira::voice {
namespace {

struct CurrencyRow {
  char32_t sign;
  // An empty subunit, as for the yen, keeps a two-digit fraction from being read as coins; the
  // fraction then stays part of the number.
  std::string_view unit, units, subunit, subunits;  // no subunit when empty
};
constexpr std::array<CurrencyRow, 8> kCurrencies = {{
    {U'$', "dollar", "dollars", "cent", "cents"},
    {0x00A3, "pound", "pounds", "penny", "pence"},
    {0x20AC, "euro", "euros", "cent", "cents"},
    {0x00A5, "yen", "yen", "", ""},
    {0x20B9, "rupee", "rupees", "paisa", "paise"},
    {0x20A8, "rupee", "rupees", "paisa", "paise"},
    {kDirhamSign, "dirham", "dirhams", "fils", "fils"},
    {kRiyalSign, "riyal", "riyals", "halala", "halalas"},
}};

struct CurrencyCode {
  std::u32string_view code;
  char32_t sign;
};
// Compared exactly, case included. find_kind looks here only for "Rs" or a word of three letters,
// so a code of another length would also need that test changed.
constexpr std::array<CurrencyCode, 12> kCodesAfterNumber = {{
    {U"USD", U'$'},
    {U"CAD", U'$'},
    {U"AUD", U'$'},
    {U"GBP", 0x00A3},
    {U"EUR", 0x20AC},
    {U"JPY", 0x00A5},
    {U"INR", 0x20B9},
    {U"PKR", 0x20A8},
    {U"Rs", 0x20A8},
    {U"AED", kDirhamSign},
    {U"Dhs", kDirhamSign},
    {U"SAR", kRiyalSign},
}};

struct UnitRow {
  std::u32string_view abbreviation;
  std::string_view singular, plural;
};
// Compared exactly, so "MB" is a unit and "Mb" is not. The one-letter "x" counts only when glued
// to its number, as in "3x"; find_kind makes that test by length, so it would hold for any other
// one-letter row.
constexpr std::array<UnitRow, 40> kUnits = {{
    {U"km", "kilometer", "kilometers"},
    {U"kms", "kilometers", "kilometers"},
    {U"cm", "centimeter", "centimeters"},
    {U"mm", "millimeter", "millimeters"},
    {U"ft", "foot", "feet"},
    {U"kg", "kilogram", "kilograms"},
    {U"kgs", "kilograms", "kilograms"},
    {U"mg", "milligram", "milligrams"},
    {U"lb", "pound", "pounds"},
    {U"lbs", "pound", "pounds"},
    {U"oz", "ounce", "ounces"},
    {U"ml", "milliliter", "milliliters"},
    {U"mL", "milliliter", "milliliters"},
    {U"mph", "mile per hour", "miles per hour"},
    {U"kph", "kilometer per hour", "kilometers per hour"},
    {U"kmh", "kilometer per hour", "kilometers per hour"},
    {U"GB", "gigabyte", "gigabytes"},
    {U"MB", "megabyte", "megabytes"},
    {U"TB", "terabyte", "terabytes"},
    {U"KB", "kilobyte", "kilobytes"},
    {U"kB", "kilobyte", "kilobytes"},
    {U"GHz", "gigahertz", "gigahertz"},
    {U"MHz", "megahertz", "megahertz"},
    {U"kHz", "kilohertz", "kilohertz"},
    {U"Hz", "hertz", "hertz"},
    {U"kW", "kilowatt", "kilowatts"},
    {U"kWh", "kilowatt hour", "kilowatt hours"},
    {U"mAh", "milliamp hour", "milliamp hours"},
    {U"fps", "frame per second", "frames per second"},
    {U"px", "pixel", "pixels"},
    {U"hr", "hour", "hours"},
    {U"hrs", "hour", "hours"},
    {U"min", "minute", "minutes"},
    {U"mins", "minute", "minutes"},
    {U"sec", "second", "seconds"},
    {U"secs", "second", "seconds"},
    {U"ms", "millisecond", "milliseconds"},
    {U"yr", "year", "years"},
    {U"yrs", "year", "years"},
    {U"x", "times", "times"},
}};

struct Resolution {
  std::string_view digits, words;
};
// Used for a number with a glued "p" or "i": "1080p" is read as "ten eighty" and then the letter.
constexpr std::array<Resolution, 5> kResolutions = {{{"480", "four eighty"},
                                                     {"720", "seven twenty"},
                                                     {"1080", "ten eighty"},
                                                     {"1440", "fourteen forty"},
                                                     {"2160", "twenty-one sixty"}}};

// Indexed by the denominator minus 2, in step with the plural table below: 2 is a half, 3 a third,
// 4 a quarter.
constexpr std::array<std::string_view, 3> kFractionWord = {"half", "third", "quarter"};
constexpr std::array<std::string_view, 3> kFractionWords = {"halves", "thirds", "quarters"};

constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

const CurrencyRow* currency_of(char32_t c) {
  for (const CurrencyRow& row : kCurrencies) {
    if (row.sign == c) return &row;
  }
  return nullptr;
}

// The end of the text counts as a boundary. This is the test that keeps a suffix from matching the
// start of a longer word.
bool boundary_at(std::u32string_view chars, size_t at) { return at >= chars.size() || !is_letter_or_digit(chars[at]); }

size_t ascii_letters_end(std::u32string_view chars, size_t at) {
  while (at < chars.size() && is_ascii_letter(chars[at])) ++at;
  return at;
}

// False past the end, so callers can look several characters ahead without a length check.
bool digit_at(std::u32string_view chars, size_t at) { return at < chars.size() && is_ascii_digit(chars[at]); }

std::string lowered(std::u32string_view letters) {
  std::string out;
  for (char32_t c : letters) out.push_back(static_cast<char>(ascii_lower(c)));
  return out;
}

// The word must be given in lower case, as only the letters are lowered before comparing.
bool equals_ignoring_case(std::u32string_view letters, std::string_view word) {
  if (letters.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (ascii_lower(letters[i]) != static_cast<char32_t>(word[i])) return false;
  }
  return true;
}

// Midnight written as 0 is read as twelve; hours from 13 up keep their own number.
std::string hour_words(uint64_t hours) { return hours == 0 ? "twelve" : cardinal_words(hours); }

// The day rule: the output so far ends with a space and, without its final white space, with a month name that
// no letter precedes.
bool after_month_name(std::string_view output) {
  if (!output.ends_with(' ')) return false;
  size_t end = output.size();
  while (end > 0 && (output[end - 1] == ' ' || output[end - 1] == '\n' || output[end - 1] == '\t')) --end;
  std::string_view head = output.substr(0, end);
  // The comparison is case-sensitive, so "may 5" is not taken for a date. No month name is the
  // ending of another, so the first match settles the answer.
  for (std::string_view month : kMonths) {
    if (!head.ends_with(month)) continue;
    size_t start = head.size() - month.size();
    if (start == 0) return true;
    // Decode the character before the month to ask whether it is a letter.
    size_t lead = start - 1;
    while (lead > 0 && (static_cast<unsigned char>(head[lead]) & 0xC0) == 0x80) --lead;
    std::u32string before = utf8::decode_lossy(head.substr(lead, start - lead));
    return before.empty() || !is_alphabetic(before.back());
  }
  return false;
}

enum class Kind { none, scale, unit, letters, currency_after, resolution };

// What the letters after a number make of it (steps of the word after the number, then of glued letters).
struct Found {
  Kind kind = Kind::none;
  size_t end = 0;  // after the word or letters
  std::string_view scale_word;
  const UnitRow* unit = nullptr;
  const CurrencyRow* currency_after = nullptr;
  std::u32string_view letters;
};

// Looks first at a whole word after the number, glued or one space away, then at glued letters
// alone. The order lets "5MB" be a unit before its two capitals could be spelled. When nothing
// fits, the kind is none and the end stays at the number, so the following text is left for the
// caller.
Found find_kind(std::u32string_view chars, size_t start, size_t number_end, bool currency, std::string_view integer,
                bool fraction) {
  const size_t n = chars.size();
  Found found;
  found.end = number_end;

  // A word after the number, glued or after one space: a currency code, a scale word or a unit.
  size_t word_start = number_end;
  size_t word_end = ascii_letters_end(chars, word_start);
  const bool glued = word_end > word_start;
  // Only a single plain space is stepped over; after two spaces the word no longer belongs to the
  // number.
  if (!glued && number_end < n && chars[number_end] == U' ') {
    word_start = number_end + 1;
    word_end = ascii_letters_end(chars, word_start);
  }
  const std::u32string_view word = chars.substr(word_start, word_end - word_start);
  if (!word.empty() && boundary_at(chars, word_end)) {
    found.end = word_end;
    if (!currency && (word == U"Rs" || word.size() == 3)) {
      for (const CurrencyCode& code : kCodesAfterNumber) {
        if (code.code == word) found.currency_after = currency_of(code.sign);
      }
      if (found.currency_after) {
        found.kind = Kind::currency_after;
        return found;
      }
    }
    // Scale words are taken in only for amounts of money, because the currency has to move behind
    // them: "$5 million" is "five million dollars". In "5 million" the word can simply be copied.
    if (currency) {
      for (std::string_view scale : {"million", "billion", "thousand", "trillion"}) {
        if (equals_ignoring_case(word, scale)) found.scale_word = scale;
      }
      if (!found.scale_word.empty()) {
        found.kind = Kind::scale;
        return found;
      }
    }
    for (const UnitRow& row : kUnits) {
      if (row.abbreviation == word && (word.size() > 1 || glued)) {
        found.unit = &row;
        found.kind = Kind::unit;
        return found;
      }
    }
    // The word matched no table, so the end goes back to the number before the glued letters are
    // tried.
    found.end = number_end;
  }

  // Letters glued to the number: a scale, a resolution or letters to spell.
  const size_t glued_end = ascii_letters_end(chars, number_end);
  const std::u32string_view letters = chars.substr(number_end, glued_end - number_end);
  if (letters.empty() || !boundary_at(chars, glued_end)) return found;
  // A lower-case word after the letters suggests a count of things: "5M users" is five million,
  // while "5M" alone is spelled. A letter directly before the number, as in a model name like
  // "X5M", rules this out.
  const bool word_follows = glued_end + 1 < n && chars[glued_end] == U' ' && is_ascii_lower(chars[glued_end + 1]) &&
                            !(start > 0 && is_alphabetic(chars[start - 1]));
  if ((letters == U"bn" || letters == U"B") && (word_follows || currency)) {
    found.scale_word = "billion";
  } else if ((letters == U"M" && (word_follows || currency)) || (letters == U"m" && currency)) {
    // A lower-case "m" means million only with a currency, as in "$5m".
    found.scale_word = "million";
  } else if ((letters == U"K" || letters == U"k") && (currency || (word_follows && (integer.size() > 1 || fraction)))) {
    found.scale_word = "thousand";
  }
  if (!found.scale_word.empty()) {
    found.kind = Kind::scale;
  } else if (letters.size() == 1 && (letters[0] == U'p' || letters[0] == U'i')) {
    for (const Resolution& r : kResolutions) {
      if (integer == r.digits) found.kind = Kind::resolution;
    }
  }
  // One or two capitals are left to be spelled, as in "3D". Longer groups and lower-case letters
  // stay in the text as they are.
  if (found.kind == Kind::none && letters.size() <= 2 && is_ascii_upper(letters[0]) &&
      (letters.size() == 1 || is_ascii_upper(letters[1]))) {
    found.kind = Kind::letters;
  }
  if (found.kind != Kind::none) {
    found.letters = letters;
    found.end = glued_end;
  }
  return found;
}

// One reading at a position. A range whose second part is itself a number reads that part as a fresh expression
// at `next`; `head` then holds what goes before it, so chained ranges are read without recursion.
struct Step {
  std::optional<ReadNumber> answer;
  bool range = false;
  std::string head;
  size_t next = 0;
};

// Reads one expression at p. An empty step means no number starts there; a range step holds only
// the first part and where to go on. The forms are tried in order and the first that fits returns,
// so moving a block changes which reading wins.
Step read_step(std::u32string_view chars, size_t p, std::string_view output) {
  Step step;
  const size_t start = p;
  bool negative = false;
  // A minus counts only at the start of the text or after white space, an opening bracket or a
  // quote. In "A-5" the hyphen joins a name and is left alone.
  if (p < chars.size() && (chars[p] == U'-' || chars[p] == 0x2212) &&
      (p == 0 || is_space(chars[p - 1]) || chars[p - 1] == U'"' || chars[p - 1] == U'(' || chars[p - 1] == U'[')) {
    negative = true;
    ++p;
    // A sign set apart from its number still reads as a sign: "a - 5" is "a minus five".
    if (p + 1 < chars.size() && chars[p] == U' ' && (is_ascii_digit(chars[p + 1]) || currency_of(chars[p + 1]))) ++p;
  }
  const CurrencyRow* currency = p < chars.size() ? currency_of(chars[p]) : nullptr;
  if (currency) ++p;
  if (!digit_at(chars, p)) return step;

  DigitRun integer = digit_run(chars, p);
  size_t number_end = integer.end;
  std::optional<std::string> fraction;
  if (number_end < chars.size() && chars[number_end] == U'.' && digit_at(chars, number_end + 1)) {
    DigitRun run = digit_run(chars, number_end + 1);
    fraction = std::move(run.digits);
    number_end = run.end;
  }
  // This may be empty, so each use below tests it before reading it. The digits themselves are
  // kept as text for readings that do not need the value.
  const std::optional<uint64_t> value = parse_whole(integer.digits);
  auto frac_view = [&]() -> std::optional<std::string_view> {
    if (fraction) return std::string_view(*fraction);
    return std::nullopt;
  };

  std::string lead;
  // Separates the words from a letter directly before the number, so "B12" becomes "B twelve" and
  // not one run-together word.
  if (start > 0 && is_alphabetic(chars[start - 1])) lead = " ";
  if (negative) lead += "minus ";
  auto answer = [&](std::string words, size_t end) {
    step.answer = ReadNumber{lead + words, end};
    return step;
  };

  const size_t n = chars.size();
  if (!fraction && !currency) {
    // Clock times, or else ratios.
    if (number_end < n && chars[number_end] == U':' && digit_at(chars, number_end + 1)) {
      DigitRun minutes = digit_run(chars, number_end + 1);
      std::optional<uint64_t> mm = parse_whole(minutes.digits);
      // A clock time needs exactly two minute digits below 60 and an hour up to 24. Anything else
      // with a colon is a ratio: "3:1" is "three to one".
      if (mm && minutes.digits.size() == 2 && *mm < 60 && value && integer.digits.size() <= 2 && *value < 25) {
        std::optional<ReadNumber> am_pm = am_pm_after(chars, minutes.end);
        std::string words = hour_words(*value);
        if (*mm == 0) {
          // A full hour needs a closing word unless am or pm follows: "9:00" is "nine o'clock",
          // "14:00" is "fourteen hundred", and "9:00 am" is just "nine" with its letters.
          if (!am_pm) words += *value < 13 ? " o'clock" : " hundred";
        } else if (*mm < 10) {
          // "9:05" is "nine oh five"; without the "oh" it would sound like "nine five".
          words += " oh ";
          words += digit_name(static_cast<unsigned>(*mm));
        } else {
          words += ' ';
          words += cardinal_words(*mm);
        }
        if (am_pm) return answer(words + am_pm->text, am_pm->end);
        return answer(words, minutes.end);
      }
      return answer(number_words(integer.digits, std::nullopt, false) + " to " +
                        number_words(minutes.digits, std::nullopt, false),
                    minutes.end);
    }
    // Ordinal suffixes.
    size_t letters_end = ascii_letters_end(chars, number_end);
    std::u32string_view letters = chars.substr(number_end, letters_end - number_end);
    if (value && boundary_at(chars, letters_end) &&
        (equals_ignoring_case(letters, "st") || equals_ignoring_case(letters, "nd") ||
         equals_ignoring_case(letters, "rd") || equals_ignoring_case(letters, "th"))) {
      return answer(ordinal_words(*value), letters_end);
    }
    // Decades.
    size_t s_end = 0;
    if (number_end < n && chars[number_end] == U's') {
      s_end = number_end + 1;
    } else if (number_end + 1 < n && chars[number_end] == U'\'' && chars[number_end + 1] == U's') {
      s_end = number_end + 2;
    }
    if (s_end && boundary_at(chars, s_end) && value && !integer.comma) {
      // Decades are multiples of ten with two or four digits, as "90s", "1990s" or "1990's". A
      // value below ten is made plural as well, so "5s" is "fives". "1995s" fits neither and falls
      // through to the later rules.
      uint64_t v = *value;
      bool two = v >= 10 && v < 100, four = v >= 1000 && v < 10000;
      if ((v % 10 == 0 && (two || four)) || v < 10) {
        return answer(plural_words(number_words(integer.digits, std::nullopt, true)), s_end);
      }
    }
  }

  const std::string words = number_words(integer.digits, frac_view(), !currency && !integer.comma);
  if (number_end < n) {
    char32_t next = chars[number_end];
    if (next == U'%') return answer(words + " percent", number_end + 1);
    // Two parts joined by a hyphen are a range, three or more are a digit group such as a phone
    // number. A currency sign after the hyphen also makes a range, since the group count below
    // stops at it.
    if (next == U'-' && !fraction &&
        (digit_at(chars, number_end + 1) ||
         (number_end + 1 < n && currency_of(chars[number_end + 1]) && digit_at(chars, number_end + 2)))) {
      size_t groups = 1, at = number_end;
      // Three groups are enough to decide, so counting stops there; the loop further down walks
      // all of them.
      while (at + 1 < n && chars[at] == U'-' && digit_at(chars, at + 1) && groups < 3) {
        at = digit_run(chars, at + 1).end;
        ++groups;
      }
      if (groups < 3) {
        std::string first = words;
        // The currency is spoken with the first part, before "to": "$5-$10" is "five dollars to
        // ten dollars".
        if (currency) {
          first += ' ';
          first += value && *value == 1 ? currency->unit : currency->units;
        }
        step.range = true;
        step.head = lead + first + " to ";
        // The second part starts after the hyphen, so that the hyphen is not read again as a minus
        // sign. A digit, or a currency sign and a digit, is known to stand there.
        step.next = number_end + 1;
        return step;
      }
      // Each group is read digit by digit with a comma between groups, so "555-123-4567" is heard
      // in three parts.
      std::string out = digit_names(integer.digits);
      at = number_end;
      while (at + 1 < n && chars[at] == U'-' && digit_at(chars, at + 1)) {
        DigitRun group = digit_run(chars, at + 1);
        out += ", ";
        out += digit_names(group.digits);
        at = group.end;
      }
      return answer(out, at);
    }
    if (next == U'/' && !fraction && !currency && digit_at(chars, number_end + 1)) {
      DigitRun denominator = digit_run(chars, number_end + 1);
      std::string out = words + " ";
      // Only a numerator from 1 to 9 over 2, 3 or 4 gets a fraction word: "1/2" is "one half",
      // "3/4" is "three quarters". In all other cases, such as "24/7", the two numbers are read
      // one after the other.
      if (denominator.digits.size() == 1 && denominator.digits[0] >= '2' && denominator.digits[0] <= '4' && value &&
          *value >= 1 && *value <= 9) {
        size_t row = static_cast<size_t>(denominator.digits[0] - '2');
        out += *value == 1 ? kFractionWord[row] : kFractionWords[row];
      } else {
        out += number_words(denominator.digits, std::nullopt, true);
      }
      return answer(out, denominator.end);
    }
    if (next == 0x00B0) {
      size_t end = number_end + 1;
      std::string out = words + " degrees";
      // The scale letter must stand alone. Otherwise only "degrees" is read and the letter stays
      // in the text.
      if (end < n && chars[end] == U'F' && boundary_at(chars, end + 1)) {
        out += " Fahrenheit";
        ++end;
      } else if (end < n && chars[end] == U'C' && boundary_at(chars, end + 1)) {
        out += " Celsius";
        ++end;
      }
      return answer(out, end);
    }
  }

  const Found found = find_kind(chars, start, number_end, currency != nullptr, integer.digits, fraction.has_value());
  const Kind kind = found.kind;
  const size_t kind_end = found.end;
  std::string kind_words;
  // Decides singular or plural. A written fraction makes it plural even at the value one: "1 kg"
  // is a kilogram, "1.0 kg" is in kilograms.
  const bool exactly_one = value && *value == 1 && !fraction;
  if (kind != Kind::none) {
    std::string plain = number_words(integer.digits, frac_view(), false);
    switch (kind) {
      case Kind::scale: kind_words = plain + " " + std::string(found.scale_word); break;
      case Kind::unit:
        kind_words = plain + " " + std::string(exactly_one ? found.unit->singular : found.unit->plural);
        break;
      case Kind::letters:
        kind_words = plain + " ";
        utf8::append(kind_words, kSpellMark);
        kind_words += lowered(found.letters);
        break;
      case Kind::currency_after:
        kind_words = plain + " " + std::string(exactly_one ? found.currency_after->unit : found.currency_after->units);
        break;
      case Kind::resolution:
        for (const Resolution& r : kResolutions) {
          if (integer.digits == r.digits) kind_words = std::string(r.words);
        }
        kind_words += ' ';
        utf8::append(kind_words, kSpellMark);
        kind_words += lowered(found.letters);
        break;
      case Kind::none: break;
    }
  } else if (!fraction && !currency && value && *value >= 1 && *value <= 12) {
    if (std::optional<ReadNumber> am_pm = am_pm_after(chars, number_end)) {
      return answer(words + am_pm->text, am_pm->end);
    }
  }

  // The day rule: after "March " the number 5 is read as "fifth". It comes after the range rule,
  // so the first number of "March 5-7" is not an ordinal.
  if (kind == Kind::none && !fraction && !currency && value && *value >= 1 && *value <= 31 &&
      boundary_at(chars, number_end) && after_month_name(output)) {
    return answer(ordinal_words(*value), number_end);
  }

  if (currency) {
    // Exactly two fraction digits are read as coins: "$3.50" is "three dollars and fifty cents".
    // With a scale the fraction belongs to the number, so "$1.25 million" is kept out.
    if (kind != Kind::scale && fraction && fraction->size() == 2 && !currency->subunit.empty() && value) {
      uint64_t cents = static_cast<uint64_t>((*fraction)[0] - '0') * 10 + static_cast<uint64_t>((*fraction)[1] - '0');
      std::string main = cardinal_words(*value) + " " + std::string(*value == 1 ? currency->unit : currency->units);
      std::string sub = cardinal_words(cents) + " " + std::string(cents == 1 ? currency->subunit : currency->subunits);
      // Zero cents are tested before zero units, so "$5.00" is "five dollars" and "$0.00" still
      // names the main unit. "$0.99" is then only "ninety-nine cents".
      if (cents == 0) return answer(main, kind_end);
      if (*value == 0) return answer(sub, kind_end);
      return answer(main + " and " + sub, kind_end);
    }
    std::string out = kind == Kind::none ? words : kind_words;
    out += ' ';
    // After a scale the unit is plural even for one: "$1" is "one dollar", but "$1 million" is
    // "one million dollars".
    out += exactly_one && kind != Kind::scale ? currency->unit : currency->units;
    return answer(out, kind_end);
  }
  if (kind != Kind::none) return answer(kind_words, kind_end);
  return answer(words, number_end);
}

}  // namespace

// Collects digits and drops the commas that group them, noting that there were some. Without a
// digit at the start, the run is empty and ends where it began.
DigitRun digit_run(std::u32string_view chars, size_t start) {
  DigitRun run;
  size_t at = start;
  while (at < chars.size()) {
    char32_t c = chars[at];
    if (is_ascii_digit(c)) {
      run.digits.push_back(static_cast<char>(c));
      ++at;
    } else if (c == U',' && !run.digits.empty() && digit_at(chars, at + 1) && digit_at(chars, at + 2) &&
               digit_at(chars, at + 3) && !digit_at(chars, at + 4)) {
      run.comma = true;
      ++at;
    } else {
      break;
    }
  }
  run.end = at;
  return run;
}

// Takes at most one space before the letters, and refuses longer words such as "amps". The text
// begins with a space because callers append it directly to the hour.
std::optional<ReadNumber> am_pm_after(std::u32string_view chars, size_t position) {
  size_t at = position;
  if (at < chars.size() && chars[at] == U' ') ++at;
  size_t end = ascii_letters_end(chars, at);
  std::u32string_view letters = chars.substr(at, end - at);
  if (!(equals_ignoring_case(letters, "am") || equals_ignoring_case(letters, "pm"))) return std::nullopt;
  if (!boundary_at(chars, end)) return std::nullopt;
  std::string text = " ";
  utf8::append(text, kSpellMark);
  text += lowered(letters);
  return ReadNumber{std::move(text), end};
}

// Follows a chain of range parts in a loop and puts their heads together in front of the last
// reading. Each range step moves past at least one digit and a hyphen, so the loop ends.
std::optional<ReadNumber> read_number_at(std::u32string_view chars, size_t position, std::string_view output) {
  std::string head;
  size_t at = position;
  for (;;) {
    Step step = read_step(chars, at, output);
    if (step.range) {
      head += step.head;
      at = step.next;
      // The later parts stand after "to", not after the month, so the day rule must not see the
      // output from before the range.
      output = {};
      continue;
    }
    if (!step.answer) return std::nullopt;
    if (!head.empty()) step.answer->text = head + step.answer->text;
    return step.answer;
  }
}

std::string read_numbers(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t at = 0; at < text.size();) {
    char32_t c = text[at];
    bool may_start = is_ascii_digit(c) || c == U'-' || c == 0x2212 || currency_of(c);
    if (may_start) {
      // The output so far is handed over for the day rule. The end must lie beyond the start,
      // which guarantees that the walk moves on.
      if (std::optional<ReadNumber> read = read_number_at(text, at, out); read && read->end > at) {
        out += read->text;
        at = read->end;
        continue;
      }
    }
    // A sign with no number behind it, such as a lone "$" or a hyphen inside a word, is copied
    // like ordinary text.
    utf8::append(out, c);
    ++at;
  }
  return out;
}

}  // namespace durira::voice
