/*
 * Decides whether an address may open as a link: it is parsed, then its host must match an entry
 * of a fixed list exactly.
 */
#include "core/net/open_link.h"

#include <algorithm>
#include <array>
#include <variant>

namespace durira::net {
namespace {

constexpr std::array<std::string_view, 18> kLinkHosts = {
    "console.anthropic.com",
    "platform.deepseek.com",
    "aistudio.google.com",
    "console.mistral.ai",
    "console.groq.com",
    "dashboard.bfl.ai",
    "dash.cloudflare.com",
    "platform.openai.com",
    "portal.azure.com",
    "api.together.xyz",
    "fal.ai",
    "pixabay.com",
    "elevenlabs.io",
    "openrouter.ai",
    "replicate.com",
    "www.pexels.com",
    "durira.app",
    "www.durira.app",
};

}  // namespace

std::optional<Url> openable_link(std::string_view address) {
  auto url = parse_url(address);
  // Any port still present after parsing refuses the address.
  if (!url || url->scheme != "https" || url->port || !url->username.empty() || !url->password.empty() || !url->host)
    return std::nullopt;
  const auto* domain = std::get_if<Domain>(&*url->host);
  // The whole host text is compared, so a subdomain such as a.fal.ai is refused although fal.ai is
  // listed.
  if (!domain || std::find(kLinkHosts.begin(), kLinkHosts.end(), domain->text) == kLinkHosts.end()) return std::nullopt;
  return url;
}

}  // namespace durira::net
