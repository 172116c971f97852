// The bridge's binary frames: a u32 little-endian head length, a JSON head, then the body. The request
// head is checked whole (keys, types, id, method, address, headers, body) before anything is sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/url.h"
#include "core/net/url_policy.h"

namespace durira::net {

inline constexpr std::uint32_t kMaxHeadBytes = 65536;
inline constexpr std::uint64_t kMaxRequestBody = 104857600;
inline constexpr std::uint64_t kDefaultCap = 134217728;
inline constexpr std::size_t kMaxRequestHeaders = 64;

struct NetRequest {
  std::string id;
  std::string method;
  Url url;
  HeaderList headers;  // lower-case names, values of visible ASCII and tabs
  std::string body;
  std::uint64_t cap = kDefaultCap;
};

struct NetAnswer {
  std::uint16_t status = 0;
  HeaderList headers;  // lower-case names, values as text
  std::string body;
};

// 1 to 64 bytes of A-Z, a-z, 0-9, "-" and "_".
bool is_request_id(std::string_view id);

NetResult<NetRequest> read_request_frame(std::string_view frame);
// The [name, value] pairs of a head, checked; names folded to lower case.
NetResult<HeaderList> check_request_headers(const HeaderList& pairs);
// u32 head length, {"status":..,"headers":[..]}, the body.
NetResult<std::string> frame_answer(const NetAnswer& answer);

}  // namespace durira::net
