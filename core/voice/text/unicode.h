// The Unicode character properties the voice text pipeline asks about, with ASCII answered inline.
#pragma once

#include <string>
#include <string_view>

namespace durira::voice {

inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool is_ascii_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
inline bool is_ascii_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
inline bool is_ascii_letter(char32_t c) { return is_ascii_upper(c) || is_ascii_lower(c); }
inline char32_t ascii_lower(char32_t c) { return is_ascii_upper(c) ? c + 32 : c; }

// Unicode's Alphabetic property.
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
inline bool is_letter_or_digit(char32_t c) { return is_alphabetic(c) || is_numeric(c); }
// Unicode's Uppercase property.
bool is_uppercase(char32_t c);
// The first character of the character's lower-case mapping.
char32_t lower_first(char32_t c);
// Unicode's White_Space property.
bool is_space(char32_t c);

// The text with every character in its full lower-case form.
std::string lower_case(std::string_view utf8_text);
std::string ascii_lower_case(std::string_view text);

}  // namespace durira::voice
