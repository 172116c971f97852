/*
 * Reads and writes UTF-8 around one sequence reader, with which both the validity check and the
 * lossy decoder step through the bytes. Repairing copies valid input unchanged and otherwise
 * decodes and encodes it again, so the replacement character arises in one place. The white-space
 * and ASCII-case helpers stand apart and keep no state.
 */
#include "core/base/utf8.h"

#include <cstdint>

namespace durira::utf8 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one sequence at `at`. Returns its length and sets `ok` when it is well-formed; otherwise returns the
// length of its longest ill-formed prefix (at least 1), which counts as one replacement character.
size_t read_one(std::string_view s, size_t at, char32_t& out, bool& ok) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  ok = false;
  uint8_t b0 = byte(at);
  if (b0 < 0x80) {
    out = b0;
    ok = true;
    return 1;
  }
  size_t length;
  char32_t c;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    // The narrowed second byte keeps out what the bit pattern alone would allow: E0 80 to E0 9F
    // and F0 80 to F0 8F are overlong, ED A0 and up are surrogates, and F4 90 and up lie above
    // U+10FFFF.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) return i;
    uint8_t b = byte(at + i);
    uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    // The refused byte is not counted, so the caller reads it again as a possible start: E2 82 62
    // gives length 2, and the "b" survives.
    if (b < lo || b > hi) return i;
    // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  out = c;
  ok = true;
  return length;
}

}  // namespace

bool is_valid(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    char32_t c;
    bool ok;
    at += read_one(bytes, at, c, ok);
    if (!ok) return false;
  }
  return true;
}

std::u32string decode_lossy(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    char32_t c;
    bool ok;
    at += read_one(bytes, at, c, ok);
    // c is set only when ok is true, so it must not be used otherwise.
    out.push_back(ok ? c : kReplacement);
  }
  return out;
}

// U+00E9 takes the two-byte branch: 0xE9 >> 6 is 3, giving C3, and the low six bits give A9.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append(out, c);
  return out;
}

std::string repair(std::string_view bytes) {
  if (is_valid(bytes)) return std::string(bytes);
  return encode(decode_lossy(bytes));
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // U+200B, just past this range, is not white space.
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

// The result is a view into the caller's text, which must outlive it.
std::u32string_view trim_white_space(std::u32string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace durira::utf8
