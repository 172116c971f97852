// Where the bridge may connect: web addresses only, no user information, on this computer only the
// local AI servers' two ports, elsewhere HTTPS on the standard port to a known provider host. Also the
// short form of an address shown in messages, and the redirect rules applied hop by hop. All pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/net/net_error.h"
#include "core/net/url.h"

namespace durira::net {

template <class T>
using NetResult = Result<T, NetError>;

// Request headers by lower-case name, in the order given; a name may repeat.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class HostMatch { Exact, WithSubdomains };
struct HostRule {
  std::string_view host;
  HostMatch match;
};

inline constexpr std::uint16_t kLocalServerPorts[] = {11434, 8080};
inline constexpr int kMaxRedirects = 5;

// The provider hosts the bridge reaches, in lookup order.
extern const HostRule kProviderHosts[22];

bool host_matches(std::string_view host, const HostRule& rule);
// Whether the host is a domain that matches a row of the provider host table.
bool is_provider_host(const Host& host);
// localhost, 127.0.0.1 or ::1.
bool is_this_computer(const Url& url);
// scheme://host, then :port only when the address names one.
std::string address_text(const Url& url);
// The port the address names, else its scheme's default.
std::optional<std::uint16_t> effective_port(const Url& url);
bool same_origin(const Url& a, const Url& b);
// The request headers a redirect to another origin keeps: accept, accept-language, range, user-agent.
bool kept_across_origins(std::string_view name);

// Success, or not-allowed "Durira does not connect to {address}: {reason}".
NetResult<Unit> check_address(const Url& url);

// The address a 301, 302, 303, 307 or 308 answer with a Location leads to; none when the answer is final.
// `location` is the raw value of the answer's first Location header, if any.
NetResult<std::optional<Url>> redirect_target(const Url& current, int status,
                                              const std::optional<std::string>& location);

// "{address} redirected more than 5 times", kind redirect.
NetError too_many_redirects(const Url& current);

// What a redirect may change of the request still to be sent.
struct Outgoing {
  std::string method;
  HeaderList headers;
  std::string body;
};
// Applies the method and origin rules of a redirect from `current` to `target` with `status`.
NetResult<Unit> redirect_request(const Url& current, const Url& target, int status, Outgoing& request);

}  // namespace durira::net
