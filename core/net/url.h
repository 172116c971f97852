// Web addresses parsed and written by the WHATWG URL rules, and the application/x-www-form-urlencoded
// pairs of a query. Parsing normalises: lower-case scheme and domain, punycode for international
// domains, IP addresses by value, a scheme's default port dropped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace durira::net {

struct Ipv4 {
  std::uint32_t value = 0;
  bool operator==(const Ipv4&) const = default;
};
struct Ipv6 {
  std::array<std::uint16_t, 8> pieces{};
  bool operator==(const Ipv6&) const = default;
};
struct Domain {
  std::string text;  // ASCII, lower case
  bool operator==(const Domain&) const = default;
};
struct OpaqueHost {
  std::string text;
  bool operator==(const OpaqueHost&) const = default;
};
// The empty host of a file: address.
struct EmptyHost {
  bool operator==(const EmptyHost&) const = default;
};
using Host = std::variant<Domain, Ipv4, Ipv6, OpaqueHost, EmptyHost>;

struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;  // none when not given or equal to the scheme's default
  std::vector<std::string> path;      // the segments of a hierarchical path
  std::optional<std::string> opaque_path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  // The whole address as text.
  std::string href() const;
  // The host as the address writes it: an IPv6 address in brackets; empty without a host.
  std::string host_text() const;
  std::string path_text() const;
};

// The default port of a special scheme (http 80, https 443, ws 80, wss 443, ftp 21), else none.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses `input` (UTF-8), against `base` when given; none when it is not an address.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The pairs of an application/x-www-form-urlencoded text ("+" is a space, percent escapes decoded).
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view text);
// The pairs written back by that format's serializer.
std::string serialize_form(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace durira::net
