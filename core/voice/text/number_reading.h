// Reads every number-led expression of a text aloud: amounts, times, ratios, ordinals, decades, percentages,
// temperatures, fractions, ranges, digit groups, units, scales, resolutions, letters, am/pm and days.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace durira::voice {

// The spell mark: the word right after it is spoken letter by letter.
inline constexpr char32_t kSpellMark = 0xE000;
inline constexpr char32_t kDirhamSign = 0xE001;
inline constexpr char32_t kRiyalSign = 0xE002;

struct DigitRun {
  std::string digits;  // without thousands commas
  bool comma = false;
  size_t end = 0;
};

struct ReadNumber {
  std::string text;
  size_t end = 0;
};

std::string read_numbers(std::u32string_view text);
std::optional<ReadNumber> read_number_at(std::u32string_view chars, size_t position, std::string_view output);
DigitRun digit_run(std::u32string_view chars, size_t start);
std::optional<ReadNumber> am_pm_after(std::u32string_view chars, size_t position);

}  // namespace durira::voice
