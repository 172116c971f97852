/*
 * Decides which addresses a request may go to and how a request changes when an answer redirects
 * it. check_address judges one parsed address by scheme, credentials, machine, port and host, in
 * that order, and ends at the first rule that fails. redirect_target turns an answer's Location
 * into the next address without applying those rules, so its result still needs check_address.
 * redirect_request then adjusts the pending request in place for that hop. No state is kept
 * between calls, so the hop count is the caller's.
 */
#include "core/net/url_policy.h"

#include <algorithm>
#include <variant>

namespace durira::net {

using enum HostMatch;

// The length is written here and in the header, and both must change with the rows. A row removed
// without lowering it would leave a last entry with an empty host and Exact.
const HostRule kProviderHosts[22] = {
    {"api.anthropic.com", Exact},
    {"generativelanguage.googleapis.com", Exact},
    {"api.openai.com", Exact},
    {"api.deepseek.com", Exact},
    {"api.groq.com", Exact},
    {"openrouter.ai", Exact},
    {"api.mistral.ai", Exact},
    {"api.together.xyz", Exact},
    {"bfl.ai", WithSubdomains},
    {"api.replicate.com", Exact},
    {"replicate.delivery", WithSubdomains},
    {"fal.run", WithSubdomains},
    {"fal.media", WithSubdomains},
    {"api.cloudflare.com", Exact},
    {"tts.speech.microsoft.com", WithSubdomains},
    {"api.elevenlabs.io", Exact},
    {"api.pexels.com", Exact},
    {"videos.pexels.com", Exact},
    {"images.pexels.com", Exact},
    {"pixabay.com", Exact},
    {"cdn.pixabay.com", Exact},
    {"i.vimeocdn.com", Exact},
};

// A subdomain must end at a dot, not merely share the ending. For the entry "fal.media",
// "cdn.fal.media" has 13 characters against 9, and index 13 - 9 - 1 = 3 is the dot, so it matches;
// "notfal.media" has a "t" in that place and does not.
bool host_matches(std::string_view host, const HostRule& rule) {
  if (host == rule.host) return true;
  if (rule.match == Exact) return false;
  // At least one character before ".{entry}".
  return host.size() > rule.host.size() + 1 && host.ends_with(rule.host) &&
         host[host.size() - rule.host.size() - 1] == '.';
}

// IP addresses and opaque hosts never match, whatever their text. The comparison is case-sensitive
// and relies on Domain holding lower case.
bool is_provider_host(const Host& host) {
  const auto* domain = std::get_if<Domain>(&host);
  if (!domain) return false;
  return std::any_of(std::begin(kProviderHosts), std::end(kProviderHosts),
                     [&](const HostRule& rule) { return host_matches(domain->text, rule); });
}

bool is_this_computer(const Url& url) {
  if (!url.host) return false;
  if (const auto* domain = std::get_if<Domain>(&*url.host)) return domain->text == "localhost";
  if (const auto* v4 = std::get_if<Ipv4>(&*url.host)) return v4->value == 0x7F000001u;
  if (const auto* v6 = std::get_if<Ipv6>(&*url.host)) return *v6 == Ipv6{{0, 0, 0, 0, 0, 0, 0, 1}};
  return false;
}

// Path, query and user information are left out, so messages built on this text do not repeat
// them.
std::string address_text(const Url& url) {
  if (!url.host) return url.scheme + ":";
  std::string text = url.scheme + "://" + url.host_text();
  if (url.port) text += ":" + std::to_string(*url.port);
  return text;
}

std::optional<std::uint16_t> effective_port(const Url& url) { return url.port ? url.port : default_port(url.scheme); }

// Ports are compared after defaults are filled in, so an https address without a port equals one
// that holds 443.
bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host && effective_port(a) == effective_port(b);
}

NetResult<Unit> check_address(const Url& url) {
  auto refuse = [&](std::string_view reason) {
    return fail(net_error(NetErrorKind::NotAllowed,
                          "Durira does not connect to " + address_text(url) + ": " + std::string(reason)));
  };
  if (url.scheme != "http" && url.scheme != "https") return refuse("only web addresses are allowed");
  if (!url.username.empty() || !url.password.empty())
    return refuse("an address with a user name or password in it is refused");
  if (is_this_computer(url)) {
    const auto port = effective_port(url);
    if (port != kLocalServerPorts[0] && port != kLocalServerPorts[1])
      return refuse("only the local AI servers' ports are allowed on this computer");
    return Unit{};
  }
  if (url.scheme != "https") return refuse("only HTTPS is allowed beyond this computer");
  // Parsing drops 443 from an https address, so a port still present here is a different one.
  if (url.port) return refuse("only the standard HTTPS port is allowed");
  if (!url.host || !is_provider_host(*url.host)) return refuse("it is not one of the provider hosts Durira knows");
  return Unit{};
}

NetResult<std::optional<Url>> redirect_target(const Url& current, int status,
                                              const std::optional<std::string>& location) {
  const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  if (!redirect || !location) return std::optional<Url>();
  const NetError bad =
      net_error(NetErrorKind::Redirect, address_text(current) + " redirected to an address that is not one");
  // Checked on the raw bytes before parsing, because the URL rules would strip line breaks and
  // percent-encode non-ASCII characters instead of failing.
  for (unsigned char c : *location)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return fail(bad);
  auto target = parse_url(*location, &current);
  if (!target) return fail(bad);
  return std::optional<Url>(std::move(*target));
}

NetError too_many_redirects(const Url& current) {
  return net_error(NetErrorKind::Redirect,
                   address_text(current) + " redirected more than " + std::to_string(kMaxRedirects) + " times");
}

NetResult<Unit> redirect_request(const Url& current, const Url& target, int status, Outgoing& request) {
  // 301 and 302 turn only POST into GET, 303 turns everything except GET and HEAD, and 307 and 308
  // change nothing. A PUT answered with 302 therefore stays a PUT with its body.
  const bool to_get = ((status == 301 || status == 302) && request.method == "POST") ||
                      (status == 303 && request.method != "GET" && request.method != "HEAD");
  if (to_get) {
    request.method = "GET";
    request.body.clear();
    std::erase_if(request.headers, [](const auto& header) {
      return header.first == "content-encoding" || header.first == "content-language" ||
             header.first == "content-location" || header.first == "content-type";
    });
  }
  if (same_origin(current, target)) return Unit{};
  // The body is tested after the method change, so a POST answered with 303 passes as an empty GET
  // while one answered with 307 fails. A request that fails here has not been altered, since the
  // change to GET would have emptied its body.
  if (!request.body.empty())
    return fail(net_error(NetErrorKind::Redirect, address_text(current) + " redirected an upload to " +
                                                      address_text(target) + "; it was not sent there"));
  // Working from a list of what stays means that credentials in a header of whatever name do not
  // reach the other origin.
  std::erase_if(request.headers, [](const auto& header) { return !kept_across_origins(header.first); });
  return Unit{};
}

bool kept_across_origins(std::string_view name) {
  return name == "accept" || name == "accept-language" || name == "range" || name == "user-agent";
}

}  // namespace durira::net
