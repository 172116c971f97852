/*
 * Answers character questions and lower-cases text, handling ASCII with simple range checks and
 * passing the rest to ICU. The single-character functions work on code points. Lower-casing a
 * whole text goes from UTF-8 through code points to UTF-16, the form ICU's string functions take,
 * and back again.
 */
#include "core/voice/text/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/base/utf8.h"

namespace durira::voice {

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return is_ascii_digit(c);
  int8_t type = u_charType(static_cast<UChar32>(c));
  // Fractions and Roman numerals count as well as decimal digits. A Roman numeral is also
  // alphabetic, so the two tests can both be true for one character.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return is_ascii_upper(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

char32_t lower_first(char32_t c) {
  if (c < 0x80) return ascii_lower(c);
  // This mapping yields one character, whereas lower_case can turn U+0130 into two.
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

bool is_space(char32_t c) { return utf8::is_white_space(c); }

std::string lower_case(std::string_view utf8_text) {
  bool ascii = true;
  for (char b : utf8_text) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
  if (ascii) return ascii_lower_case(utf8_text);
  std::u32string text = utf8::decode_lossy(utf8_text);
  std::u16string wide;
  for (char32_t c : text) {
    if (c < 0x10000) {
      wide.push_back(static_cast<char16_t>(c));
    } else {
      // Characters above U+FFFF need a surrogate pair: U+10400 leaves 0x400 after the subtraction
      // and becomes D801 DC00. The loop after the ICU call reverses this.
      wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  // Lower-casing can lengthen the text, so the buffer has room to spare; one U+0130 needs two
  // units and gets seven.
  std::u16string lowered(wide.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length =
      u_strToLower(reinterpret_cast<UChar*>(lowered.data()), static_cast<int32_t>(lowered.size()),
                   reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), "", &status);
  if (U_FAILURE(status)) return std::string(utf8_text);
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    char32_t c = lowered[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
      c = 0x10000 + ((c - 0xD800) << 10) + (lowered[i + 1] - 0xDC00);
      ++i;
    }
    utf8::append(out, c);
  }
  return out;
}

std::string ascii_lower_case(std::string_view text) {
  std::string out(text);
  for (char& b : out) b = static_cast<char>(ascii_lower(static_cast<unsigned char>(b)));
  return out;
}

}  // namespace durira::voice
