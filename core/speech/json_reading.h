// Strict reading of one JSON value from a text, and of records whose fields come as an object (in
// any order, unknown keys skipped) or as an array in their declared order. Shared by the worker
// lines, the pack manifests, the receipts and the runtime manifest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/result.h"

namespace durira::speech {

using Json = nlohmann::json;

// One value and nothing after it but white space; no key twice in an object; at most 128 levels
// of nesting. The error is the reader's message.
Result<Json> read_json_value(std::string_view text);

// A record's fields read by name from an object or by position from an array.
class RecordFields {
 public:
  RecordFields(const Json& value, std::vector<std::string_view> names) : value_(value), names_(std::move(names)) {}
  // Nothing when the value is neither an object nor an array of exactly the fields' count.
  std::optional<std::string> shape_error() const;
  // The field, or nullptr when it is absent.
  const Json* get(std::string_view name) const;

  Result<std::string> text(std::string_view name) const;
  Result<double> number(std::string_view name) const;
  Result<uint64_t> whole(std::string_view name) const;
  // A whole number for a 128-bit field; the reader holds numbers past 2^64 − 1 only inexactly, so
  // those are refused.
  Result<unsigned __int128> whole128(std::string_view name) const;

 private:
  const Json& value_;
  std::vector<std::string_view> names_;
};

}  // namespace durira::speech
