#include "core/net/key_placeholders.h"

#include <gtest/gtest.h>

#include <map>

namespace durira::net {
namespace {

const std::map<std::string, std::string, std::less<>> kKeys = {
    {"openai", "sk-openai-0123456789"},
    {"replicate", "r8_replicate_key"},
    {"pexels", "pexels-key-1"},
    {"short", "seven77"},
    {"lf", "line\nfeed"},
    {"empty", ""},
};
std::optional<std::string> key_of(std::string_view account) {
  auto found = kKeys.find(account);
  if (found == kKeys.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

NetRequest request(std::string_view address, HeaderList headers = {}) {
  NetRequest r;
  r.id = "a";
  r.method = "GET";
  r.url = *parse_url(address);
  r.headers = std::move(headers);
  return r;
}

std::string fill_refusal(NetRequest r) {
  auto filled = fill_key_placeholders(r, key_of);
  EXPECT_FALSE(filled);
  if (filled) return {};
  EXPECT_EQ(filled.error().kind, NetErrorKind::NotAllowed);
  return filled.error().message;
}

TEST(KeyPlaceholders, FillsHeadersForTheProvidersOwnHost) {
  NetRequest r =
      request("https://api.openai.com/v1/chat", {{"authorization", "Bearer DURIRAKEY.openai.DURIRAKEY"},
                                                 {"x-twice", "DURIRAKEY.openai.DURIRAKEY+DURIRAKEY.openai.DURIRAKEY"},
                                                 {"x-plain", "DURIRAKEY"}});
  auto used = fill_key_placeholders(r, key_of);
  ASSERT_TRUE(used) << used.error().message;
  EXPECT_EQ(r.headers[0].second, "Bearer sk-openai-0123456789");
  EXPECT_EQ(r.headers[1].second, "sk-openai-0123456789+sk-openai-0123456789");
  EXPECT_EQ(r.headers[2].second, "DURIRAKEY");
  EXPECT_EQ(used->size(), 3u);
}

TEST(KeyPlaceholders, RefusesOtherHostsAndBadPlaceholders) {
  const HeaderList openai = {{"authorization", "Bearer DURIRAKEY.openai.DURIRAKEY"}};
  EXPECT_EQ(fill_refusal(request("https://api.anthropic.com/v1", openai)),
            "the openai key does not go to https://api.anthropic.com");
  EXPECT_EQ(fill_refusal(request("http://localhost:11434/api", openai)),
            "the openai key does not go to http://localhost:11434");
  EXPECT_EQ(fill_refusal(request("https://127.0.0.1:8080/", openai)),
            "the openai key does not go to https://127.0.0.1:8080");
  EXPECT_EQ(fill_refusal(request("https://api.openai.com/", {{"a", "DURIRAKEY.openai"}})),
            "a key's placeholder is not closed");
  EXPECT_EQ(fill_refusal(request("https://api.openai.com/", {{"a", "DURIRAKEY.nobody.DURIRAKEY"}})),
            "the nobody key does not go to https://api.openai.com");
  EXPECT_EQ(fill_refusal(request("https://api.openai.com/", {{"a", "DURIRAKEY..DURIRAKEY"}})),
            "the  key does not go to https://api.openai.com");
  EXPECT_EQ(fill_refusal(request("https://api.pexels.com/", {{"a", "DURIRAKEY.pixabay.DURIRAKEY"}})),
            "the pixabay key does not go to https://api.pexels.com");
  EXPECT_EQ(fill_refusal(request("https://videos.pexels.com/", {{"a", "DURIRAKEY.pexels.DURIRAKEY"}})),
            "the pexels key does not go to https://videos.pexels.com");
  EXPECT_EQ(fill_refusal(request("https://api.elevenlabs.io/", {{"a", "DURIRAKEY.elevenlabs.DURIRAKEY"}})),
            "no elevenlabs key is kept on this computer");
  EXPECT_EQ(fill_refusal(request("https://api.openai.com/", {{"a", "DURIRAKEY.lf.DURIRAKEY"}})),
            "the lf key does not go to https://api.openai.com");
}

TEST(KeyPlaceholders, ReplicateKeyReachesDeliverySubdomains) {
  NetRequest r =
      request("https://pbxt.replicate.delivery/file.png", {{"authorization", "Token DURIRAKEY.replicate.DURIRAKEY"}});
  ASSERT_TRUE(fill_key_placeholders(r, key_of));
  EXPECT_EQ(r.headers[0].second, "Token r8_replicate_key");
}

TEST(KeyPlaceholders, QueriesAreReencodedOnlyWhenTheyHoldAMarker) {
  NetRequest r =
      request("https://api.pexels.com/v1/search?key=DURIRAKEY.pexels.DURIRAKEY&q=a%20b&DURIRAKEY.pexels.DURIRAKEY=n");
  ASSERT_TRUE(fill_key_placeholders(r, key_of));
  EXPECT_EQ(r.url.query, "key=pexels-key-1&q=a+b&DURIRAKEY.pexels.DURIRAKEY=n");
  NetRequest plain = request("https://api.pexels.com/v1/search?q=a%20b&x");
  ASSERT_TRUE(fill_key_placeholders(plain, key_of));
  EXPECT_EQ(plain.url.query, "q=a%20b&x");
  NetRequest path = request("https://api.pexels.com/DURIRAKEY.pexels.DURIRAKEY/x");
  ASSERT_TRUE(fill_key_placeholders(path, key_of));
  EXPECT_EQ(path.url.path_text(), "/DURIRAKEY.pexels.DURIRAKEY/x");
}

TEST(KeyPlaceholders, KeyThatCannotBeAHeaderGoesOnlyInAQuery) {
  // A key with a line feed: refused in a header, percent-encoded in a query.
  auto lf_key = [](std::string_view) -> std::optional<std::string> { return std::string("line\nfeed"); };
  NetRequest header = request("https://api.openai.com/", {{"a", "DURIRAKEY.openai.DURIRAKEY"}});
  auto refused = fill_key_placeholders(header, lf_key);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "a key does not fit in a header");
  NetRequest query = request("https://api.openai.com/?k=DURIRAKEY.openai.DURIRAKEY");
  ASSERT_TRUE(fill_key_placeholders(query, lf_key));
  EXPECT_EQ(query.url.query, "k=line%0Afeed");
}

TEST(KeyPlaceholders, RedactsUsedKeysFromAnswers) {
  const std::string key(40, 'k');
  NetAnswer small{200, {{"x-echo", "got " + key}}, std::string(1 << 20, 'a') + key};
  redact_answer(small, {key});
  EXPECT_EQ(small.headers[0].second, "got [redacted]");
  EXPECT_EQ(small.body.find(key), std::string::npos);
  EXPECT_NE(small.body.find("[redacted]"), std::string::npos);

  NetAnswer large{200, {{"x-echo", key}}, std::string(5 << 20, 'a') + key};
  redact_answer(large, {key});
  EXPECT_EQ(large.headers[0].second, "[redacted]");
  EXPECT_NE(large.body.find(key), std::string::npos);

  NetAnswer binary{200, {}, "\xff" + key};
  redact_answer(binary, {key});
  EXPECT_NE(binary.body.find(key), std::string::npos);

  NetAnswer short_key{200, {{"x", "seven77"}}, "seven77"};
  redact_answer(short_key, {"seven77"});
  EXPECT_EQ(short_key.body, "seven77");
  EXPECT_EQ(short_key.headers[0].second, "seven77");
}

// A redirect to another origin keeps these headers, so a key placed in one would follow it there.
TEST(KeyPlaceholders, RefusesKeysInHeadersThatFollowRedirectsToOtherHosts) {
  for (std::string name : {"user-agent", "accept", "accept-language", "range"})
    EXPECT_EQ(fill_refusal(request("https://api.openai.com/v1", {{name, "x DURIRAKEY.openai.DURIRAKEY"}})),
              "a key does not go in the " + name + " header, which a redirect takes to other hosts");
  NetRequest plain = request("https://api.openai.com/v1", {{"accept", "application/json"}, {"range", "bytes=0-"}});
  EXPECT_TRUE(fill_key_placeholders(plain, key_of));
}

TEST(KeyPlaceholders, RedactsUsedKeysFromErrorsInAnyLetterCase) {
  NetError error =
      net_error(NetErrorKind::NotAllowed,
                "Durira does not connect to https://sk-openai-0123456789.example and SK-OPENAI-0123456789: "
                "seven77 stays");
  redact_error(error, {"sk-openai-0123456789", "seven77"});
  EXPECT_EQ(error.message, "Durira does not connect to https://[redacted].example and [redacted]: seven77 stays");
  NetError echoed = net_error(NetErrorKind::Network, "the connection to https://redacted.example failed");
  redact_error(echoed, {"redacted"});
  EXPECT_EQ(echoed.message, "the connection to https://[redacted].example failed");
}

}  // namespace
}  // namespace durira::net
