// The one error of the network bridge and the stock-clip download: a kind the page acts on, a sentence
// that names an address only by scheme, host and an explicit port, and the byte limit of a too-large answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace durira::net {

enum class NetErrorKind { NotAllowed, BadRequest, TooLarge, Timeout, Connect, Network, Redirect, Busy, Cancelled };

struct NetError {
  NetErrorKind kind;
  std::string message;
  std::optional<std::uint64_t> limit;  // only on too-large answers
};

inline constexpr std::string_view kCancelled = "the request was cancelled";

inline NetError net_error(NetErrorKind kind, std::string message) { return {kind, std::move(message), std::nullopt}; }
NetError net_error_cancelled();
// "the answer is longer than {limit} bytes", kind too-large, with the limit.
NetError net_error_too_large(std::uint64_t limit);

}  // namespace durira::net
