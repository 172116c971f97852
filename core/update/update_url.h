// Addresses of the update service, read by the WHATWG URL rules, and the rules on where manifests and
// installers may come from.
#pragma once

#include <string_view>

#include "core/net/url.h"

namespace durira::update {

// Plain http on "localhost", "127.0.0.1" or "[::1]".
bool is_loopback_http(const net::Url& url);

// The installer's address lies on the update service: loopback to loopback, else https on the
// service's host and port with no credentials.
bool installer_on_service(std::string_view installer_url, std::string_view service_address);

}  // namespace durira::update
