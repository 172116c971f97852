/*
 * Builds the cancelled and too-large errors, pairing each kind with its message.
 */
#include "core/net/net_error.h"

namespace durira::net {

NetError net_error_cancelled() { return net_error(NetErrorKind::Cancelled, std::string(kCancelled)); }

// The limit is also kept as a number, beside the text.
NetError net_error_too_large(std::uint64_t limit) {
  return {NetErrorKind::TooLarge, "the answer is longer than " + std::to_string(limit) + " bytes", limit};
}

}  // namespace durira::net
