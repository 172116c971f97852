// How every command that takes a raw body reads its parameters from the request headers: decimal whole numbers,
// narrowed ids and the percent-encoded x-path. Pure functions; the first broken rule is the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "desktop/ipc/call.h"

namespace durira::ipc {

inline constexpr std::string_view kNumberTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kPathNotPercentEncoded = "x-path is not percent-encoded";
inline constexpr std::string_view kPathNotUtf8 = "x-path is not UTF-8";

// A header's value as the request holds it (none when missing), read as a decimal whole number up to `bound`.
// "the request has no {name} header" or "{name} is not a whole number".
Result<uint64_t> read_number_header(std::optional<std::string_view> value, std::string_view name, uint64_t bound);
// A raw-body command's first check: the body came as bytes, else the command's own sentence.
Status<> require_raw_body(const Call& call, std::string_view sentence);
// The value of x-path, percent-decoded (a "+" stays a "+") and checked to be UTF-8.
Result<std::string> read_path_header(std::optional<std::string_view> value);
// An id read with header_number, as a 32-bit id.
Result<uint32_t> narrow_id(uint64_t id);

// `Headers` is anything with `header(lower-case name)` giving an optional value: the host's call, or a test map.
template <class Headers>
Result<uint64_t> header_number(const Headers& headers, std::string_view name) {
  return read_number_header(headers.header(name), name, UINT64_MAX);
}

template <class Headers>
Result<uint32_t> header_u32(const Headers& headers, std::string_view name) {
  ASSIGN_OR_RETURN(uint64_t number, read_number_header(headers.header(name), name, UINT32_MAX));
  return static_cast<uint32_t>(number);
}

template <class Headers>
Result<std::string> header_path(const Headers& headers) {
  return read_path_header(headers.header("x-path"));
}

// An id header read, then narrowed.
template <class Headers>
Result<uint32_t> header_id(const Headers& headers, std::string_view name) {
  ASSIGN_OR_RETURN(uint64_t number, header_number(headers, name));
  return narrow_id(number);
}

}  // namespace durira::ipc
