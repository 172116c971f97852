// Keys the page names by placeholder ("DURIRAKEY." account ".DURIRAKEY"), filled in on the way out
// only for hosts of the account's own provider, and removed from the answer on the way back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/bridge_frame.h"

namespace durira::net {

inline constexpr std::string_view kOpenMarker = "DURIRAKEY.";
inline constexpr std::string_view kCloseMarker = ".DURIRAKEY";
inline constexpr std::string_view kRedacted = "[redacted]";
inline constexpr std::size_t kMinRedactedKey = 8;
inline constexpr std::size_t kMaxRedactedBody = 4194304;

// An account's key, or none.
using KeySource = std::function<std::optional<std::string>(std::string_view account)>;

struct AccountHosts {
  std::string_view account;
  std::vector<HostRule> hosts;
};
// The 16 accounts and the hosts their keys may go to.
const std::vector<AccountHosts>& account_hosts();

// Fills the placeholders of header values and query values; the used keys, in fill order.
NetResult<std::vector<std::string>> fill_key_placeholders(NetRequest& request, const KeySource& keys);
// One text with its placeholders replaced for `url`'s host.
NetResult<std::string> replace_placeholders(std::string_view text, const Url& url, const KeySource& keys,
                                            std::vector<std::string>& used);
// Replaces each used key of 8 bytes or more by "[redacted]" in header values, and in a UTF-8 body of
// at most 4 MiB.
void redact_answer(NetAnswer& answer, const std::vector<std::string>& used);
// Replaces each used key of 8 bytes or more by "[redacted]" in an error's message, letters matched
// without regard to case (a host name that carries a key comes back in lower case).
void redact_error(NetError& error, const std::vector<std::string>& used);

}  // namespace durira::net
