// UTF-8 checks and conversions between UTF-8 and Unicode scalar values.
#pragma once

#include <string>
#include <string_view>

namespace durira::utf8 {

// True when the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view bytes);

// The scalar values of the bytes; every ill-formed sequence becomes one U+FFFD.
std::u32string decode_lossy(std::string_view bytes);

// The bytes of the scalar values, assumed valid.
std::string encode(std::u32string_view text);
void append(std::string& out, char32_t c);

// The text with ill-formed sequences replaced by U+FFFD.
std::string repair(std::string_view bytes);

// Unicode's White_Space property.
bool is_white_space(char32_t c);

// The text without the white space at its two ends.
std::u32string_view trim_white_space(std::u32string_view text);

// Equal when ASCII letters are compared without their case; other bytes must match exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace durira::utf8
