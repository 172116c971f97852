#include "core/update/update_url.h"

#include <curl/curl.h>

#include <memory>

namespace durira::update {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
  std::unique_ptr<char, TextFree> owned(raw);
  return std::string(raw);
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) return fail("out of memory");
  const std::string owned(text);
  if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0); code != CURLUE_OK)
    return fail(curl_url_strerror(code));
  ParsedUrl parsed;
  parsed.text = part(url.get(), CURLUPART_URL).value_or(owned);
  parsed.scheme = lower(part(url.get(), CURLUPART_SCHEME).value_or(""));
  parsed.host = lower(part(url.get(), CURLUPART_HOST).value_or(""));
  parsed.has_credentials = part(url.get(), CURLUPART_USER) || part(url.get(), CURLUPART_PASSWORD);
  if (auto port = part(url.get(), CURLUPART_PORT)) {
    const bool default_port =
        (parsed.scheme == "https" && *port == "443") || (parsed.scheme == "http" && *port == "80");
    if (!default_port) parsed.port = *port;
  }
  return parsed;
}

bool is_loopback_http(const ParsedUrl& url) {
  return url.scheme == "http" && (url.host == "localhost" || url.host == "127.0.0.1" || url.host == "[::1]");
}

bool is_loopback_http(std::string_view url) {
  auto parsed = parse_url(url);
  return parsed && is_loopback_http(*parsed);
}

bool installer_on_service(std::string_view installer_url, std::string_view service_address) {
  auto service = parse_url(service_address);
  if (!service) return false;
  auto installer = parse_url(installer_url);
  if (is_loopback_http(*service)) return installer && is_loopback_http(*installer);
  return installer && installer->scheme == "https" && installer->host == service->host &&
         installer->port == service->port && !installer->has_credentials;
}

}  // namespace durira::update
