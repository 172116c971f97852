/*
 * Checks which addresses the bridge may reach, how they are written in messages and what a
 * redirect does to a request. The address tests parse a text with url() and compare the policy's
 * exact sentence. Redirects are tested in two steps: redirect_target() finds the next address, if
 * there is one, and redirect_request() then changes the method, headers and body in place or
 * refuses. The last test covers the limit field of the shared error type.
 */
#include "core/net/url_policy.h"

#include <gtest/gtest.h>

namespace durira::net {
namespace {

// A text that does not parse is reported, and an empty Url is returned so that the test can go on.
Url url(std::string_view text) {
  auto parsed = parse_url(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Url{});
}

TEST(UrlPolicy, AllowsAndRefusesAddresses) {
  struct Case {
    std::string_view address;
    std::string_view refusal;  // empty when allowed
  };
  const Case cases[] = {
      {"https://api.openai.com:443/v1/models", ""},
      {"https://api.openai.com:8443/v1",
       "Durira does not connect to https://api.openai.com:8443: only the standard HTTPS port is allowed"},
      {"http://localhost/",
       "Durira does not connect to http://localhost: only the local AI servers' ports are allowed on this computer"},
      {"http://localhost:11434/api/tags", ""},
      {"https://127.0.0.1:8080/", ""},
      {"http://[::1]:8080/v1", ""},
      {"http://0x7f.1:11434/", ""},
      {"http://LOCALHOST:8080/", ""},
      {"http://127.0.0.1:8081/",
       "Durira does not connect to http://127.0.0.1:8081: only the local AI servers' ports are allowed on this "
       "computer"},
      {"http://127.0.0.2:11434/",
       "Durira does not connect to http://127.0.0.2:11434: only HTTPS is allowed beyond this computer"},
      {"http://localhost.:11434/",
       "Durira does not connect to http://localhost.:11434: only HTTPS is allowed beyond this computer"},
      {"https://1.2.3.4/",
       "Durira does not connect to https://1.2.3.4: it is not one of the provider hosts Durira knows"},
      {"https://[2001:db8::1]/",
       "Durira does not connect to https://[2001:db8::1]: it is not one of the provider hosts Durira knows"},
      {"https://16843009/",
       "Durira does not connect to https://1.1.1.1: it is not one of the provider hosts Durira knows"},
      {"ftp://api.openai.com/", "Durira does not connect to ftp://api.openai.com: only web addresses are allowed"},
      {"file:///etc/passwd", "Durira does not connect to file://: only web addresses are allowed"},
      {"ws://localhost:8080/", "Durira does not connect to ws://localhost:8080: only web addresses are allowed"},
      {"http://user@localhost:11434/",
       "Durira does not connect to http://localhost:11434: an address with a user name or password in it is refused"},
      {"https://a:b@api.openai.com/",
       "Durira does not connect to https://api.openai.com: an address with a user name or password in it is refused"},
      {"http://api.openai.com/",
       "Durira does not connect to http://api.openai.com: only HTTPS is allowed beyond this computer"},
      {"https://eu.api.bfl.ai/v1", ""},
      {"https://a.b.replicate.delivery/x.png", ""},
      {"https://x.api.openai.com/",
       "Durira does not connect to https://x.api.openai.com: it is not one of the provider hosts Durira knows"},
      {"https://evilbfl.ai/",
       "Durira does not connect to https://evilbfl.ai: it is not one of the provider hosts Durira knows"},
      {"https://api.openai.com.evil.example/",
       "Durira does not connect to https://api.openai.com.evil.example: it is not one of the provider hosts Durira "
       "knows"},
      {"https://API.OpenAI.com/", ""},
      {"https://\u0430pi.openai.com/",
       "Durira does not connect to https://xn--pi-6kc.openai.com: it is not one of the provider hosts Durira knows"},
  };
  for (const Case& c : cases) {
    auto checked = check_address(url(c.address));
    if (c.refusal.empty()) {
      // The streamed part is evaluated only when the check fails, so error() is not touched on an
      // allowed address.
      EXPECT_TRUE(checked) << c.address << ": " << checked.error().message;
    } else {
      // ASSERT is needed here, since the lines below read the error, which exists only on a
      // refusal.
      ASSERT_FALSE(checked) << c.address;
      EXPECT_EQ(checked.error().kind, NetErrorKind::NotAllowed);
      EXPECT_EQ(checked.error().message, c.refusal);
      EXPECT_FALSE(checked.error().limit);
    }
  }
}

TEST(UrlPolicy, SubdomainRuleNeedsALabelBeforeTheDot) {
  // With subdomains allowed, the host is either the name itself or ends in a dot and the name,
  // with something before that dot. So ".fal.run" fails for its empty label and "xfal.run" for its
  // missing dot.
  const HostRule rule{"fal.run", HostMatch::WithSubdomains};
  EXPECT_TRUE(host_matches("fal.run", rule));
  EXPECT_TRUE(host_matches("a.fal.run", rule));
  EXPECT_FALSE(host_matches(".fal.run", rule));
  EXPECT_FALSE(host_matches("xfal.run", rule));
  EXPECT_FALSE(host_matches("a.api.openai.com", {"api.openai.com", HostMatch::Exact}));
}

TEST(UrlPolicy, AddressTextShowsNoPathQueryOrUser) {
  // Port 443 is left out as the standard one for https, while the 8080 below stays. The key in the
  // query must not reach a message, nor may the user name or password.
  EXPECT_EQ(address_text(url("https://u:p@api.openai.com:443/v1?key=DURIRAKEY.openai.DURIRAKEY#f")),
            "https://api.openai.com");
  EXPECT_EQ(address_text(url("http://[::1]:8080/x")), "http://[::1]:8080");
  EXPECT_TRUE(is_this_computer(url("http://[0:0::1]:8080/")));
  EXPECT_FALSE(is_this_computer(url("http://127.1.0.1:8080/")));
}

// The result has two layers: an error means an unusable Location, and a success without an address
// means that the answer is final and nothing is to be followed.
TEST(UrlPolicy, RedirectTargets) {
  const Url current = url("https://api.openai.com/v1/a?x=1");
  auto same = redirect_target(current, 302, std::string("/v1/b"));
  ASSERT_TRUE(same);
  EXPECT_EQ((*same)->href(), "https://api.openai.com/v1/b");
  // An empty Location resolves to the current address, with its query, so it is still a redirect
  // and not the same as a missing one.
  auto empty = redirect_target(current, 307, std::string(""));
  ASSERT_TRUE(empty && *empty);
  EXPECT_EQ((*empty)->href(), current.href());
  // These statuses are not followed even though a Location is given.
  for (int status : {200, 300, 304, 305, 306}) {
    auto final_answer = redirect_target(current, status, std::string("/elsewhere"));
    ASSERT_TRUE(final_answer);
    EXPECT_FALSE(*final_answer) << status;
  }
  auto no_location = redirect_target(current, 302, std::nullopt);
  ASSERT_TRUE(no_location);
  EXPECT_FALSE(*no_location);
  // A line break, bytes that are not ASCII and an unclosed bracket each make the Location
  // unusable. The message names only the host that sent it, not the bad text.
  for (std::string bad : {std::string("/a\nb"), std::string("/caf\xc3\xa9"), std::string("http://[::1")}) {
    auto refused = redirect_target(current, 301, bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind, NetErrorKind::Redirect);
    EXPECT_EQ(refused.error().message, "https://api.openai.com redirected to an address that is not one");
  }
  EXPECT_EQ(too_many_redirects(current).message, "https://api.openai.com redirected more than 5 times");
}

TEST(UrlPolicy, RedirectChangesMethodAndDropsHeadersAcrossOrigins) {
  const Url current = url("https://api.openai.com/v1/a");
  const HeaderList headers = {{"authorization", "Bearer k"},
                              {"content-type", "application/json"},
                              {"accept", "*/*"},
                              {"range", "bytes=0-"},
                              {"user-agent", "x"},
                              {"accept-language", "en"}};
  // A 302 turns a POST into a GET without a body, so content-type goes too, leaving 5 of the 6
  // headers. The authorization stays because the origin is the same.
  Outgoing post{"POST", headers, "{}"};
  ASSERT_TRUE(redirect_request(current, url("https://api.openai.com/v1/b"), 302, post));
  EXPECT_EQ(post.method, "GET");
  EXPECT_TRUE(post.body.empty());
  EXPECT_EQ(post.headers.size(), headers.size() - 1);  // content-type removed, authorization kept

  // A 307 keeps the method and the body, which would hand the upload to another origin, so it is
  // refused.
  Outgoing upload{"POST", headers, "{}"};
  auto refused = redirect_request(current, url("https://api.anthropic.com/v1"), 307, upload);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, NetErrorKind::Redirect);
  EXPECT_EQ(refused.error().message,
            "https://api.openai.com redirected an upload to https://api.anthropic.com; it was not sent there");

  // With no body to protect, the GET may cross to another origin, but authorization and
  // content-type are left behind, and the other 4 headers go along.
  Outgoing get{"GET", headers, ""};
  ASSERT_TRUE(redirect_request(current, url("https://api.anthropic.com/v1"), 301, get));
  HeaderList kept = {{"accept", "*/*"}, {"range", "bytes=0-"}, {"user-agent", "x"}, {"accept-language", "en"}};
  EXPECT_EQ(get.headers, kept);

  // A 303 turns even a PUT into a GET, while the HEAD below stays a HEAD, so that it does not
  // start fetching a body.
  Outgoing put{"PUT", headers, "x"};
  ASSERT_TRUE(redirect_request(current, url("https://api.openai.com/c"), 303, put));
  EXPECT_EQ(put.method, "GET");
  Outgoing head{"HEAD", headers, ""};
  ASSERT_TRUE(redirect_request(current, url("https://api.openai.com/c"), 303, head));
  EXPECT_EQ(head.method, "HEAD");
  // A 301 leaves a PUT and its body as they are, unlike the 303 above.
  Outgoing kept_put{"PUT", headers, "x"};
  ASSERT_TRUE(redirect_request(current, url("https://api.openai.com/c"), 301, kept_put));
  EXPECT_EQ(kept_put.method, "PUT");
  EXPECT_EQ(kept_put.body, "x");
}

// The limit is there for the caller to read as a number, so it must match the one in the sentence
// and be absent from other kinds, such as a cancel.
TEST(NetError, OnlyATooLargeAnswerCarriesItsLimit) {
  NetError large = net_error_too_large(10);
  EXPECT_EQ(large.kind, NetErrorKind::TooLarge);
  EXPECT_EQ(large.message, "the answer is longer than 10 bytes");
  EXPECT_EQ(large.limit, 10u);
  NetError cancelled = net_error_cancelled();
  EXPECT_EQ(cancelled.kind, NetErrorKind::Cancelled);
  EXPECT_EQ(cancelled.message, "the request was cancelled");
  EXPECT_FALSE(cancelled.limit.has_value());
}

}  // namespace
}  // namespace durira::net
