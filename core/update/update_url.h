// Addresses of the update service: parsing with the HTTP client's URL parser, and the rules on where
// manifests and installers may come from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace durira::update {

struct ParsedUrl {
  std::string text;                 // normalised
  std::string scheme;               // lower case
  std::string host;                 // lower case, as written ("[::1]" keeps its brackets)
  std::optional<std::string> port;  // only when written and not the scheme's default
  bool has_credentials = false;     // a user name or a password
};

// An absolute URL; the failure is the parser's reason.
Result<ParsedUrl> parse_url(std::string_view text);

// Plain http on "localhost", "127.0.0.1" or "[::1]", as the URL writes the host.
bool is_loopback_http(const ParsedUrl& url);
bool is_loopback_http(std::string_view url);

// The installer's address lies on the update service: loopback to loopback, else https on the
// service's host and port with no credentials.
bool installer_on_service(std::string_view installer_url, std::string_view service_address);

}  // namespace durira::update
