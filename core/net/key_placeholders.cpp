/*
 * Puts stored keys in place of a request's placeholders and takes them out of what comes back.
 * fill_key_placeholders walks the header and query values; replace_placeholders fills one text,
 * asking key_may_go about account and host before it fetches a key. The returned list of used keys
 * must be kept until the exchange is over, since redact_answer and redact_error search for exactly
 * those.
 */
#include "core/net/key_placeholders.h"

#include <algorithm>
#include <variant>

#include "core/base/utf8.h"

namespace durira::net {
namespace {

using enum HostMatch;

NetError not_allowed(std::string message) { return net_error(NetErrorKind::NotAllowed, std::move(message)); }

// False for this computer, a missing host, a host that is not a domain name and an unknown
// account. Only the account's own row counts, so a key cannot go to another service's host.
bool key_may_go(std::string_view account, const Url& url) {
  if (is_this_computer(url) || !url.host) return false;
  const auto* domain = std::get_if<Domain>(&*url.host);
  if (!domain) return false;
  for (const AccountHosts& row : account_hosts())
    if (row.account == account)
      return std::any_of(row.hosts.begin(), row.hosts.end(),
                         [&](const HostRule& rule) { return host_matches(domain->text, rule); });
  return false;
}

// The search resumes after the inserted text, so a replacement is not itself replaced. An empty
// `from` would loop forever.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

void replace_all_ignoring_case(std::string& text, std::string_view from, std::string_view to) {
  const auto equal = [](char a, char b) { return lower(a) == lower(b); };
  for (std::size_t offset = 0;;) {
    const auto at = std::search(text.begin() + std::ptrdiff_t(offset), text.end(), from.begin(), from.end(), equal);
    if (at == text.end()) return;
    // Kept as a number, since replace may move the storage and invalidate the iterator.
    offset = std::size_t(at - text.begin());
    text.replace(offset, from.size(), to);
    offset += to.size();
  }
}

std::vector<std::string_view> redacted_keys(const std::vector<std::string>& used) {
  std::vector<std::string_view> candidates;
  // Short keys are left out, as they could match ordinary text. The views point into `used`, which
  // must outlive them.
  for (const std::string& key : used)
    if (key.size() >= kMinRedactedKey) candidates.push_back(key);
  return candidates;
}

}  // namespace

const std::vector<AccountHosts>& account_hosts() {
  static const std::vector<AccountHosts> table = {
      {"anthropic", {{"api.anthropic.com", Exact}}},
      {"gemini", {{"generativelanguage.googleapis.com", Exact}}},
      {"openai", {{"api.openai.com", Exact}}},
      {"deepseek", {{"api.deepseek.com", Exact}}},
      {"groq", {{"api.groq.com", Exact}}},
      {"openrouter", {{"openrouter.ai", Exact}}},
      {"mistral", {{"api.mistral.ai", Exact}}},
      {"together", {{"api.together.xyz", Exact}}},
      {"bfl", {{"bfl.ai", WithSubdomains}}},
      {"replicate", {{"api.replicate.com", Exact}, {"replicate.delivery", WithSubdomains}}},
      {"fal", {{"fal.run", WithSubdomains}, {"fal.media", WithSubdomains}}},
      {"cloudflare", {{"api.cloudflare.com", Exact}}},
      {"azure-speech", {{"tts.speech.microsoft.com", WithSubdomains}}},
      {"elevenlabs", {{"api.elevenlabs.io", Exact}}},
      {"pexels", {{"api.pexels.com", Exact}}},
      {"pixabay", {{"pixabay.com", Exact}}},
  };
  return table;
}

NetResult<std::string> replace_placeholders(std::string_view text, const Url& url, const KeySource& keys,
                                            std::vector<std::string>& used) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find(kOpenMarker, from);
    if (open == std::string_view::npos) {
      out += text.substr(from);
      return out;
    }
    // Inserted keys are not searched again. For "Bearer " and a placeholder for openai, out gets
    // "Bearer ", then the key, and the search goes on after the closing marker.
    out += text.substr(from, open - from);
    const std::size_t start = open + kOpenMarker.size();
    const std::size_t close = text.find(kCloseMarker, start);
    if (close == std::string_view::npos) return fail(not_allowed("a key's placeholder is not closed"));
    const std::string account(text.substr(start, close - start));
    if (!key_may_go(account, url))
      return fail(not_allowed("the " + account + " key does not go to " + address_text(url)));
    auto key = keys(account);
    if (!key || key->empty()) return fail(not_allowed("no " + account + " key is kept on this computer"));
    out += *key;
    used.push_back(std::move(*key));
    from = close + kCloseMarker.size();
  }
}

// A failure can leave earlier headers already filled and gives no list of used keys, so the
// request must then be dropped.
NetResult<std::vector<std::string>> fill_key_placeholders(NetRequest& request, const KeySource& keys) {
  std::vector<std::string> used;
  for (auto& [name, value] : request.headers) {
    if (value.find(kOpenMarker) == std::string::npos) continue;
    // Such a header follows a redirect to any other host.
    if (kept_across_origins(name))
      return fail(not_allowed("a key does not go in the " + name + " header, which a redirect takes to other hosts"));
    ASSIGN_OR_RETURN(auto filled, replace_placeholders(value, request.url, keys, used));
    // A line break in a key would end the header and begin another; tab is the one control
    // character allowed.
    for (unsigned char c : filled)
      if ((c < 0x20 && c != '\t') || c == 0x7F) return fail(not_allowed("a key does not fit in a header"));
    value = std::move(filled);
  }
  if (request.url.query && request.url.query->find(kOpenMarker) != std::string::npos) {
    // Split into pairs before the key goes in, so an & or = in the key stays within its value. A
    // query without a placeholder keeps its exact text.
    auto pairs = parse_form(*request.url.query);
    for (auto& pair : pairs) {
      if (pair.second.find(kOpenMarker) == std::string::npos) continue;
      ASSIGN_OR_RETURN(auto filled, replace_placeholders(pair.second, request.url, keys, used));
      pair.second = std::move(filled);
    }
    request.url.query = serialize_form(pairs);
  }
  return used;
}

void redact_answer(NetAnswer& answer, const std::vector<std::string>& used) {
  const std::vector<std::string_view> candidates = redacted_keys(used);
  if (candidates.empty()) return;
  for (auto& header : answer.headers)
    for (std::string_view key : candidates) replace_all(header.second, key, kRedacted);
  // Headers are done by now. A body that is too long or not valid UTF-8 stays as it came; a
  // replacement of another length would damage binary data.
  if (answer.body.size() > kMaxRedactedBody || !utf8::is_valid(answer.body)) return;
  for (std::string_view key : candidates) replace_all(answer.body, key, kRedacted);
}

void redact_error(NetError& error, const std::vector<std::string>& used) {
  for (std::string_view key : redacted_keys(used)) replace_all_ignoring_case(error.message, key, kRedacted);
}

}  // namespace durira::net
