/*
 * Runs a table of requests through check_request against one fixed port and secret, then tests the
 * cookie parser it depends on for finding the secret by name. The table is the rule book: each row
 * gives a request kind, its facts and the verdict expected.
 */
#include "desktop/host/request_checks.h"

#include <gtest/gtest.h>

namespace durira::host {
namespace {

constexpr std::uint16_t kPort = 41234;
constexpr std::string_view kSecret = "s3cret-value";

TEST(RequestChecks, OnlyTheOwnPageGetsThrough) {
  using K = RequestKind;
  using V = Verdict;
  // These values pass together; the refused rows below replace or drop some of them. The cookie
  // has another pair in front, so the secret must be found behind it.
  const std::string_view host = "127.0.0.1:41234", origin = "http://127.0.0.1:41234",
                         cookie = "a=b; durira_session=s3cret-value";
  struct Case {
    const char* what;
    K kind;
    RequestFacts facts;
    V verdict;
  };
  // The facts are host, origin, fetch site and cookie, in that order. Forbidden rows all carry the
  // right cookie, so only the other facts can cause the refusal. The kind matters as well: a fetch
  // site of "none" is fine for a page but forbidden for a call, and a socket with no origin is
  // refused. The wrong secrets differ in the last letter or stop early, so the full length must be
  // compared.
  const Case cases[] = {
      {"call with origin", K::Call, {host, origin, std::nullopt, cookie}, V::Allowed},
      {"call same-origin fetch", K::Call, {host, std::nullopt, "same-origin", cookie}, V::Allowed},
      {"socket", K::Socket, {host, origin, std::nullopt, cookie}, V::Allowed},
      {"navigation", K::Page, {host, std::nullopt, "none", cookie}, V::Allowed},
      {"module script", K::Page, {host, origin, "same-origin", cookie}, V::Allowed},
      {"no cookie", K::Call, {host, origin, "same-origin", std::nullopt}, V::NoSecret},
      {"wrong secret", K::Call, {host, origin, std::nullopt, "durira_session=s3cret-valuf"}, V::NoSecret},
      {"secret prefix", K::Call, {host, origin, std::nullopt, "durira_session=s3cret"}, V::NoSecret},
      {"other cookie name", K::Call, {host, origin, std::nullopt, "xdurira_session=s3cret-value"}, V::NoSecret},
      {"navigation without cookie", K::Page, {host, std::nullopt, "none", std::nullopt}, V::NoSecret},
      {"rebound host name", K::Call, {"evil.example:41234", origin, std::nullopt, cookie}, V::Forbidden},
      {"localhost", K::Call, {"localhost:41234", origin, std::nullopt, cookie}, V::Forbidden},
      {"other port in host", K::Call, {"127.0.0.1:41235", origin, std::nullopt, cookie}, V::Forbidden},
      {"no host", K::Call, {std::nullopt, origin, std::nullopt, cookie}, V::Forbidden},
      {"other port origin", K::Call, {host, "http://127.0.0.1:8080", std::nullopt, cookie}, V::Forbidden},
      {"foreign origin", K::Socket, {host, "http://evil.example", std::nullopt, cookie}, V::Forbidden},
      {"null origin", K::Call, {host, "null", std::nullopt, cookie}, V::Forbidden},
      {"same-site fetch", K::Call, {host, std::nullopt, "same-site", cookie}, V::Forbidden},
      {"cross-site page", K::Page, {host, std::nullopt, "cross-site", cookie}, V::Forbidden},
      {"call as navigation", K::Call, {host, std::nullopt, "none", cookie}, V::Forbidden},
      {"call without origin facts", K::Call, {host, std::nullopt, std::nullopt, cookie}, V::Forbidden},
      {"socket without origin", K::Socket, {host, std::nullopt, std::nullopt, cookie}, V::Forbidden},
  };
  // The row's text is printed on a mismatch, and the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(check_request(c.kind, c.facts, kPort, kSecret), c.verdict) << c.what;
}

TEST(RequestChecks, CookieValue) {
  // The fallback "-" turns a cookie that was not found into a plain mismatch.
  EXPECT_EQ(cookie_value("durira_session=abc", kSessionCookie).value_or("-"), "abc");
  // Spaces around both the name and the value are dropped.
  EXPECT_EQ(cookie_value("x=1;  durira_session = abc ;y=2", kSessionCookie).value_or("-"), "abc");
  // A longer name that begins with the wanted one is a different cookie.
  EXPECT_FALSE(cookie_value("x=1; durira_sessions=abc", kSessionCookie));
  EXPECT_FALSE(cookie_value("", kSessionCookie));
}

}  // namespace
}  // namespace durira::host
