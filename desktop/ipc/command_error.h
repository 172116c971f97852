// The two forms of a command's failure: a plain sentence, or a CodedError for the commands whose
// failures the page tells apart by kind.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace durira::ipc {

struct CodedError {
  std::string_view code;  // a constant snake_case token
  std::string message;
};

// `code` must be a constant; the text is copied into the error.
inline CodedError command_error(std::string_view code, std::string_view text) { return {code, std::string(text)}; }

// {"code", "message"}, in that order.
std::string coded_error_json(const CodedError& error);

}  // namespace durira::ipc
