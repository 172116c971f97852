// Who may talk to the host: only Durira's own page, which holds the per-run secret cookie and
// comes from the host's own origin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace durira::host {

inline constexpr std::string_view kSessionCookie = "durira_session";

enum class RequestKind {
  Page,    // GET of a page file; a navigation carries no Origin
  Call,    // POST /ipc/<command>
  Socket,  // the WebSocket upgrade
};

struct RequestFacts {
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> fetch_site;  // Sec-Fetch-Site
  std::optional<std::string_view> cookie;      // the whole Cookie header
};

enum class Verdict {
  Allowed,
  NoSecret,   // the right place, but without the session cookie
  Forbidden,  // another host name, origin or site
};

Verdict check_request(RequestKind kind, const RequestFacts& facts, std::uint16_t port, std::string_view secret);

// The value of one cookie in a Cookie header.
std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name);

// The host's own origin, "http://127.0.0.1:PORT".
std::string own_origin(std::uint16_t port);

}  // namespace durira::host
