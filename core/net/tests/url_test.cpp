#include "core/net/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace durira::net {
namespace {

bool is_surrogate_escape(std::string_view text, std::size_t at, char first, char last) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
  const char c = char(text[at + 2] | 0x20), d = char(text[at + 3] | 0x20);
  return c == 'd' && d >= first && d <= last;
}

// Lone surrogate escapes become U+FFFD, as they do when a page hands such a string to the parser.
std::string without_lone_surrogates(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
    } else if (is_surrogate_escape(text, i, '8', 'b') && is_surrogate_escape(text, i + 6, 'c', 'f')) {
      out += text.substr(i, 12);
      i += 11;
    } else if (is_surrogate_escape(text, i, '8', 'f')) {
      out += "\\ufffd";
      i += 5;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The web-platform-tests URL cases as [input, base, expected href or null for a failure].
nlohmann::json url_cases() {
  std::ifstream file(DURIRA_SOURCE_DIR "/core/net/tests/fixtures/urltestdata.json");
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(without_lone_surrogates(text.str()));
}

// International domains go through libidn2, whose IDNA2008 rules refuse some symbols that the URL
// standard's UTS 46 processing maps to punycode. Such hosts are refused (never a wrong host), and no
// provider host is one of them.
const std::set<std::string> kRefusedByIdna2008 = {"ftp://%e2%98%83", "https://%e2%98%83"};

TEST(Url, WebPlatformTestsCases) {
  const nlohmann::json cases = url_cases();
  ASSERT_EQ(cases.size(), 601u);
  int checked = 0;
  for (const auto& c : cases) {
    const std::string input = c[0];
    if (kRefusedByIdna2008.count(input)) {
      EXPECT_FALSE(parse_url(input)) << input;
      continue;
    }
    std::optional<Url> base;
    if (!c[1].is_null()) base = parse_url(c[1].get<std::string>());
    std::optional<Url> parsed;
    if (c[1].is_null() || base) parsed = parse_url(input, base ? &*base : nullptr);
    if (c[2].is_null()) {
      EXPECT_FALSE(parsed) << "parsed " << nlohmann::json(input).dump() << " as " << parsed->href();
    } else {
      EXPECT_TRUE(parsed) << "refused " << nlohmann::json(input).dump() << ", the standard gives " << c[2];
      if (parsed) EXPECT_EQ(parsed->href(), c[2].get<std::string>()) << nlohmann::json(input).dump();
    }
    ++checked;
  }
  EXPECT_EQ(checked, int(cases.size() - kRefusedByIdna2008.size()));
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
