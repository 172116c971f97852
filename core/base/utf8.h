// UTF-8 checks on byte text from outside (command lines, files).
#pragma once

#include <string>
#include <string_view>

namespace durira {

// The text with each byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace durira
