// American English words for whole numbers, ordinals, plurals and written digit strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace durira::voice {

std::string cardinal_words(uint64_t n);
std::string ordinal_words(uint64_t n);
// The plural of number words: the last word takes "s", "es" or "ies".
std::string plural_words(std::string_view words);
// A written number: a year when asked for and it looks like one, digit by digit when it starts with 0 or does not
// fit 64 bits, otherwise its cardinal; a fraction is read digit by digit after " point ".
std::string number_words(std::string_view integer, std::optional<std::string_view> fraction, bool year);
// The names of the digits 0 to 9 of the text, joined by single spaces; other characters are skipped.
std::string digit_names(std::string_view text);
// The name of one digit value 0 to 9.
std::string_view digit_name(unsigned digit);
// Decimal digits, optionally after one "+", within 64 bits.
std::optional<uint64_t> parse_whole(std::string_view text);

}  // namespace durira::voice
