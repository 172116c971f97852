#include "desktop/host/request_checks.h"

#include <openssl/crypto.h>

namespace durira::host {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_secret(std::string_view given, std::string_view secret) {
  return !secret.empty() && given.size() == secret.size() &&
         CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

}  // namespace

std::string own_origin(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    const std::string_view pair = trim(header.substr(0, end));
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && trim(pair.substr(0, equals)) == name) return trim(pair.substr(equals + 1));
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return std::nullopt;
}

Verdict check_request(RequestKind kind, const RequestFacts& facts, std::uint16_t port, std::string_view secret) {
  const std::string origin = own_origin(port);
  // DNS rebinding: the browser names the host it thinks it talks to.
  if (!facts.host || *facts.host != std::string_view(origin).substr(7)) return Verdict::Forbidden;
  if (facts.origin && *facts.origin != origin) return Verdict::Forbidden;
  // Other ports on 127.0.0.1 are the same site and carry the cookie too, so the request must show
  // that it comes from this origin. A navigation the user started ("none") is allowed for page files.
  if (facts.fetch_site && *facts.fetch_site != "same-origin" &&
      !(kind == RequestKind::Page && *facts.fetch_site == "none"))
    return Verdict::Forbidden;
  if (kind != RequestKind::Page && !facts.origin && !facts.fetch_site) return Verdict::Forbidden;
  const auto given = facts.cookie ? cookie_value(*facts.cookie, kSessionCookie) : std::nullopt;
  if (!given || !same_secret(*given, secret)) return Verdict::NoSecret;
  return Verdict::Allowed;
}

}  // namespace durira::host
