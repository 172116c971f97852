// Percent-decoding ("%2F" to "/"), the one decoder of the program: strict for the IPC side's names and
// headers, lenient for URLs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace durira {

// Every "%XX" (two hexadecimal digits, either case) becomes the byte XX; a "+" stays a "+".
// None when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percent_decode_strict(std::string_view text);

// The same, except that a "%" without two hexadecimal digits after it stays as it is (the URL standard's
// percent-decode).
std::string percent_decode(std::string_view text);

}  // namespace durira
