/*
 * Both public decoders run one byte loop and differ only in what a broken escape does: the strict
 * one drops the partly built output and gives none, the lenient one keeps the percent sign as
 * text.
 */
#include "core/base/percent.h"

namespace durira {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes into `out`; false at the first broken escape when `strict`.
bool decode(std::string_view text, bool strict, std::string& out) {
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs three bytes from here on, so the digits are never read past the end; for "%2F", high
    // is 2, low is 15 and the byte is 47.
    const int high = text[i] == '%' && text.size() - i >= 3 ? hex_digit(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
    if (low >= 0) {
      out += char(high * 16 + low);
      i += 2;
    } else if (text[i] == '%' && strict) {
      return false;
    } else {
      out += text[i];
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> percent_decode_strict(std::string_view text) {
  std::string out;
  if (!decode(text, true, out)) return std::nullopt;
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  decode(text, false, out);
  return out;
}

}  // namespace durira
