/*
 * Decides whether an installer's address may be used with a given update service, by parsing both
 * addresses and comparing their parts.
 */
#include "core/update/update_url.h"

#include "core/net/url_policy.h"

namespace durira::update {
namespace {

bool has_credentials(const net::Url& url) { return !url.username.empty() || !url.password.empty(); }

}  // namespace

bool is_loopback_http(const net::Url& url) { return url.scheme == "http" && net::is_this_computer(url); }

bool installer_on_service(std::string_view installer_url, std::string_view service_address) {
  auto service = net::parse_url(service_address);
  if (!service) return false;
  auto installer = net::parse_url(installer_url);
  // A loopback service settles the matter here: its installer must be plain loopback http as well,
  // and their ports are not compared.
  if (is_loopback_http(*service)) return installer && is_loopback_http(*installer);
  return installer && installer->scheme == "https" && installer->host == service->host &&
         installer->port == service->port && !has_credentials(*installer);
}

}  // namespace durira::update
