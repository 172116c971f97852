#include "core/net/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace durira::net {
namespace {

// The web-platform-tests URL cases, url/resources/urltestdata.json as of web-platform-tests commit
// 2a64dae4641fbd61bd4257df460e188f425b492e, vendored unchanged from the copy Debian 12 ships in
// librust-url-dev 2.3.1 (tests/urltestdata.json). Entries that are strings are comments.
nlohmann::json url_cases() {
  std::ifstream file(DURIRA_SOURCE_DIR "/core/net/tests/fixtures/urltestdata.json");
  std::stringstream text;
  text << file.rdbuf();
  nlohmann::json cases = nlohmann::json::array();
  for (auto& entry : nlohmann::json::parse(text.str()))
    if (entry.is_object()) cases.push_back(std::move(entry));
  return cases;
}

// International domains go through libidn2, whose IDNA2008 rules refuse some symbols that the URL
// standard's UTS 46 processing maps to punycode. The one such symbol in the cases is U+2603 (written
// %e2%98%83): its hosts are refused (never a wrong host), and no provider host holds it.
bool idna2008_refuses(const std::string& input) { return input.find("%e2%98%83") != std::string::npos; }

TEST(Url, WebPlatformTestsCases) {
  const nlohmann::json cases = url_cases();
  ASSERT_EQ(cases.size(), 687u);
  int refused_by_idna2008 = 0;
  for (const auto& c : cases) {
    const std::string input = c.at("input");
    std::optional<Url> base;
    const bool has_base = c.contains("base") && !c["base"].is_null();
    if (has_base) base = parse_url(c["base"].get<std::string>());
    ASSERT_TRUE(!has_base || base) << "the base of " << nlohmann::json(input).dump();
    const std::optional<Url> parsed = parse_url(input, base ? &*base : nullptr);
    if (idna2008_refuses(input)) {
      EXPECT_FALSE(parsed) << input;
      ++refused_by_idna2008;
    } else if (c.value("failure", false)) {
      EXPECT_FALSE(parsed) << "parsed " << nlohmann::json(input).dump() << " as " << parsed->href();
    } else {
      EXPECT_TRUE(parsed) << "refused " << nlohmann::json(input).dump() << ", the standard gives " << c["href"];
      if (parsed) EXPECT_EQ(parsed->href(), c["href"].get<std::string>()) << nlohmann::json(input).dump();
    }
  }
  EXPECT_EQ(refused_by_idna2008, 2);
}

// A domain holding a forbidden code point is refused whether the rest of it is ASCII or goes through
// IDNA: a NUL must not cut the domain short and leave the part before it as the host.
TEST(Url, ForbiddenDomainCodePointsAreRefusedBeforeIdna) {
  for (std::string_view escaped : {"%00", "%01", "%09", "%0A", "%1F", "%20", "%23", "%25", "%2F", "%3A",
                                   "%3C", "%3E", "%3F", "%40", "%5B", "%5C", "%5D", "%5E", "%7C", "%7F"}) {
    for (std::string_view rest : {".evil.example", ".\xC3\xA9vil.example"}) {
      const std::string address = "https://api.openai.com" + std::string(escaped) + std::string(rest) + "/v1/x";
      const auto parsed = parse_url(address);
      EXPECT_FALSE(parsed) << address << " parsed as " << parsed->href();
    }
  }
  EXPECT_EQ(parse_url("https://api.openai.com.\xC3\xA9vil.example/v1/x")->host_text(),
            "api.openai.com.xn--vil-9la.example");
}

TEST(Url, HostsPortsAndParts) {
  auto url = parse_url("HTTPS://User:Pw@API.OpenAI.com:443/v1/../v2/./x?q=a b#f g");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "User");
  EXPECT_EQ(url->host_text(), "api.openai.com");
  EXPECT_FALSE(url->port);
  EXPECT_EQ(url->path_text(), "/v2/x");
  EXPECT_EQ(url->query, "q=a%20b");
  EXPECT_EQ(url->fragment, "f%20g");
  EXPECT_EQ(parse_url("http://0x7f.1:8080/")->host_text(), "127.0.0.1");
  EXPECT_EQ(parse_url("http://[0:0::1]/")->host_text(), "[::1]");
  EXPECT_FALSE(parse_url("api.openai.com/v1"));
}

TEST(Url, FormPairsRoundTrip) {
  const auto pairs = parse_form("a=1&b=x+y%20z&&c&=v&d=%zz");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", "1"}, {"b", "x y z"}, {"c", ""}, {"", "v"}, {"d", "%zz"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(serialize_form({{"k", "a b&c=d\n*-._~"}}), "k=a+b%26c%3Dd%0A*-._%7E");
}

}  // namespace
}  // namespace durira::net
