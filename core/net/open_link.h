// Which pages the program opens in the user's browser: HTTPS on the standard port, no user
// information, and a host among the providers' key and console pages and the program's own site.
#pragma once

#include <optional>
#include <string_view>

#include "core/net/url.h"

namespace durira::net {

inline constexpr std::string_view kLinkRefused = "Durira opens only the providers' own pages and its own";

// The parsed address when it may be opened, else none.
std::optional<Url> openable_link(std::string_view address);

}  // namespace durira::net
