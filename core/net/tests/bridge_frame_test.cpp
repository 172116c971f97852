/*
 * Checks how request frames are read and answers are framed, using frames built by hand. A frame
 * is a four-byte little-endian length, a JSON head of that length and then the raw body.
 * head_with() writes a valid head with one part swapped, frame() puts the length before it, and
 * refusal() returns the message of a frame that must fail. The header check and the answer framing
 * are also called directly, without a request frame around them.
 */
#include "core/net/bridge_frame.h"

#include <gtest/gtest.h>

namespace durira::net {
namespace {

// Writes the head's length lowest byte first, then the head and the body. A head of 27 bytes gives
// 1b 00 00 00. The body has no length of its own: it is whatever follows the head.
std::string frame(std::string_view head, std::string_view body = {}) {
  std::string out;
  const auto n = std::uint32_t(head.size());
  for (int shift = 0; shift < 32; shift += 8) out += char((n >> shift) & 0xFF);
  out += head;
  out += body;
  return out;
}

// The extra text goes in just before the closing brace, so it must start with a comma to add a
// field. Nothing is escaped, which lets a test pass broken values through.
std::string head_with(std::string_view extra, std::string_view url = "http://127.0.0.1:8080/x",
                      std::string_view method = "GET", std::string_view headers = "[]") {
  return R"({"id":"abc","method":")" + std::string(method) + R"(","url":")" + std::string(url) + R"(","headers":)" +
         std::string(headers) + std::string(extra) + "}";
}

// Returns the refusal's message, or an empty string when the frame was read after all, so the
// caller's comparison fails too. It also checks that no limit is set, since that belongs to
// too-large answers.
std::string refusal(std::string_view bytes) {
  auto read = read_request_frame(bytes);
  EXPECT_FALSE(read) << "read a frame that should be refused";
  if (read) return {};
  EXPECT_FALSE(read.error().limit);
  return read.error().message;
}

constexpr std::string_view kUnreadable = "the request is not one the network bridge reads";

TEST(BridgeFrame, ReadsAWellFormedRequest) {
  // The fields stand in another order than head_with() writes them, with spaces around the object,
  // to show that neither matters. The \t is a JSON escape here, because the literal is raw, and it
  // reaches the header value as a real tab.
  auto read = read_request_frame(frame(
      R"( {"maxBytes":1000,"headers":[["X-Api-Key","a\tb"],["accept","1"],["Accept","2"]],"url":"http://localhost:11434/api/chat?q=1","method":"POST","id":"0123456789abcdef0123456789abcdef"} )",
      "{\"x\":1}"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->id, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(read->method, "POST");
  EXPECT_EQ(read->url.href(), "http://localhost:11434/api/chat?q=1");
  // Names come out in lower case, and the two accept headers stay separate and in order.
  const HeaderList expected = {{"x-api-key", "a\tb"}, {"accept", "1"}, {"accept", "2"}};
  EXPECT_EQ(read->headers, expected);
  EXPECT_EQ(read->body, "{\"x\":1}");
  EXPECT_EQ(read->cap, 1000u);
}

TEST(BridgeFrame, RefusesShortLongAndUnreadableFrames) {
  // Three bytes cannot even hold the four-byte length.
  EXPECT_EQ(refusal("abc"), kUnreadable);
  std::string cut = frame(head_with(""));
  // With the last byte gone, the length announces one byte more than the frame has.
  cut.resize(cut.size() - 1);
  EXPECT_EQ(refusal(cut), kUnreadable);
  // The prefix reads as 1 + 65536 = 65537, one byte over the longest head. All the announced bytes
  // are there, so the size alone is at fault. The explicit 4 keeps the zero bytes, at which a
  // plain C string would end.
  EXPECT_EQ(refusal(std::string("\x01\x00\x01\x00", 4) + std::string(65537, ' ')), kUnreadable);
  // Each head breaks one rule: an unknown field, a repeated or absent id, a wrong type, a header
  // entry that is not a pair of strings, a negative or fractional maxBytes, text after the object,
  // a head that is not an object, or a byte that is not UTF-8. All give the same message, so the
  // head is streamed to tell which one failed.
  for (std::string_view head : {
           std::string_view(R"({"id":"abc","method":"GET","url":"http://127.0.0.1:8080/","headers":[],"timeout":1})"),
           std::string_view(R"({"id":"abc","id":"abd","method":"GET","url":"http://127.0.0.1:8080/","headers":[]})"),
           std::string_view(R"({"method":"GET","url":"http://127.0.0.1:8080/","headers":[]})"),
           std::string_view(R"({"id":1,"method":"GET","url":"http://127.0.0.1:8080/","headers":[]})"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":[["a"]]})"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":[["a","b","c"]]})"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":[["a",1]]})"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":{}})"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":[],"maxBytes":-1})"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":[],"maxBytes":1.5})"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":[]} x)"),
           std::string_view(R"({"id":"a","method":"GET","url":"http://127.0.0.1:8080/","headers":[]}{})"),
           std::string_view(R"([])"),
           std::string_view("{\"id\":\"a\xff\",\"method\":\"GET\",\"url\":\"http://127.0.0.1:8080/\",\"headers\":[]}"),
       })
    EXPECT_EQ(refusal(frame(head)), kUnreadable) << head;
  // A head of exactly 65536 bytes is read.
  std::string padded = head_with("");
  // The spaces go before the closing brace, where JSON allows them. The count is what is lacking
  // to 65536, so the head lands exactly on the limit.
  padded.insert(padded.size() - 1, std::string(65536 - padded.size(), ' '));
  ASSERT_EQ(padded.size(), 65536u);
  EXPECT_TRUE(read_request_frame(frame(padded)));
}

TEST(BridgeFrame, CapFollowsMaxBytes) {
  // A failed read gives 1, which keeps it apart from the cap of 0 expected below.
  auto cap = [](std::string_view extra) {
    auto read = read_request_frame(frame(head_with(extra)));
    EXPECT_TRUE(read);
    return read ? read->cap : 1;
  };
  // A missing and a null maxBytes both mean the default, and a larger one is brought down to it.
  // Zero is a real cap and must not be taken for a missing value.
  EXPECT_EQ(cap(""), kDefaultCap);
  EXPECT_EQ(cap(R"(,"maxBytes":null)"), kDefaultCap);
  EXPECT_EQ(cap(R"(,"maxBytes":1000000000)"), kDefaultCap);
  EXPECT_EQ(cap(R"(,"maxBytes":0)"), 0u);
}

TEST(BridgeFrame, ChecksIdMethodAddressAndBody) {
  const std::string ids = "a request's id is 1 to 64 letters, digits, - or _";
  // 64 characters is the longest id that passes; below, 65, none at all and a dot are refused.
  EXPECT_TRUE(read_request_frame(
      frame(R"({"id":")" + std::string(64, 'a') + R"(","method":"GET","url":"http://127.0.0.1:8080/","headers":[]})")));
  for (std::string id : {std::string(65, 'a'), std::string(), std::string("a.b")})
    EXPECT_EQ(refusal(frame(R"({"id":")" + id + R"(","method":"GET","url":"http://127.0.0.1:8080/","headers":[]})")),
              ids);
  // Method names are compared with their case, so "get" fails just as the unlisted OPTIONS does.
  for (std::string_view method : {"get", "OPTIONS"})
    EXPECT_EQ(refusal(frame(head_with("", "http://127.0.0.1:8080/", method))),
              "the network bridge sends GET, HEAD, POST, PUT, PATCH and DELETE requests only");
  EXPECT_EQ(refusal(frame(head_with("", "api.openai.com/v1"))), "not a web address");
  // This address parses, unlike the one before it, so the refusal is of the kind NotAllowed and
  // not a complaint about its form.
  auto ftp = read_request_frame(frame(head_with("", "ftp://api.openai.com/")));
  ASSERT_FALSE(ftp);
  EXPECT_EQ(ftp.error().kind, NetErrorKind::NotAllowed);
  EXPECT_EQ(refusal(frame(head_with("", "http://127.0.0.1:8080/", "GET"), "x")),
            "a GET or HEAD request carries no body");
  EXPECT_EQ(refusal(frame(head_with("", "http://127.0.0.1:8080/", "HEAD"), "x")),
            "a GET or HEAD request carries no body");
  // DELETE may carry a body, unlike GET and HEAD.
  EXPECT_TRUE(read_request_frame(frame(head_with("", "http://127.0.0.1:8080/", "DELETE"), "x")));
  // A body of exactly the limit passes and one more byte fails. The limit is named in the message
  // only: the error's limit field stays empty because this is a request, not an answer.
  const std::string largest(kMaxRequestBody, 'b');
  EXPECT_TRUE(read_request_frame(frame(head_with("", "http://127.0.0.1:8080/", "PUT"), largest)));
  auto over = read_request_frame(frame(head_with("", "http://127.0.0.1:8080/", "PUT"), largest + "b"));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, NetErrorKind::BadRequest);
  EXPECT_EQ(over.error().message, "the request's body is longer than 104857600 bytes");
  EXPECT_FALSE(over.error().limit);
}

TEST(BridgeFrame, ChecksHeaders) {
  HeaderList many;
  // 64 headers are the most that pass, and the one added after the loop is the 65th.
  for (int i = 0; i < 64; ++i) many.emplace_back("x-h" + std::to_string(i), "v");
  EXPECT_TRUE(check_request_headers(many));
  many.emplace_back("x-last", "v");
  EXPECT_EQ(check_request_headers(many).error().message, "a request sets at most 64 headers");

  struct Case {
    std::string name, value, refusal;
  };
  // The first rows are headers the caller may not set, matched in any case and named in lower case
  // in the message. Then come names that are empty or hold a space, a colon, a line break or a
  // zero byte, and last values with line breaks, DEL, non-ASCII or zero bytes. A line break let
  // through would start a new header line. Strings with a zero byte need their length given, or
  // they would be cut at it.
  const Case cases[] = {
      {"Host", "x", "the network bridge sets the host header itself or never sends it"},
      {"Proxy-Authorization", "x", "the network bridge sets the proxy-authorization header itself or never sends it"},
      {"SEC-Fetch-Site", "x", "the network bridge sets the sec-fetch-site header itself or never sends it"},
      {"Accept-Encoding", "gzip", "the network bridge sets the accept-encoding header itself or never sends it"},
      {"Transfer-Encoding", "chunked", "the network bridge sets the transfer-encoding header itself or never sends it"},
      {"", "x", "a header's name is not one"},
      {"x api", "x", "a header's name is not one"},
      {"x:api", "x", "a header's name is not one"},
      {"x\r\nInjected", "x", "a header's name is not one"},
      {std::string("x\0y", 3), "x", "a header's name is not one"},
      {"x-api-key", "a\nb", "the x-api-key header's value is not one"},
      {"x-api-key", "a\r\nX-Injected: 1", "the x-api-key header's value is not one"},
      {"x-api-key", "a\x7f", "the x-api-key header's value is not one"},
      {"x-api-key", "caf\xc3\xa9", "the x-api-key header's value is not one"},
      {"x-api-key", std::string("a\0b", 3), "the x-api-key header's value is not one"},
  };
  for (const Case& c : cases) {
    auto checked = check_request_headers({{c.name, c.value}});
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().kind, NetErrorKind::BadRequest);
    EXPECT_EQ(checked.error().message, c.refusal);
  }
  auto passed =
      check_request_headers({{"Ocp-Apim-Subscription-Key", " k\t"}, {"authorization", ""}, {"user-agent", "me"}});
  ASSERT_TRUE(passed);
  EXPECT_EQ((*passed)[0].first, "ocp-apim-subscription-key");
  EXPECT_EQ((*passed)[0].second, " k\t");
}

TEST(BridgeFrame, FramesAnswers) {
  auto empty = frame_answer({204, {}, ""});
  ASSERT_TRUE(empty);
  // 0x1b is 27, the length of this head. With no body, nothing follows it.
  EXPECT_EQ(*empty, std::string("\x1b\x00\x00\x00", 4) + R"({"status":204,"headers":[]})");
  // The zero byte in the body must be counted and sent like any other.
  auto full = frame_answer({200, {{"content-type", "text/plain"}, {"x-e", "\xc3\xa9"}}, std::string("a\0b", 3)});
  ASSERT_TRUE(full);
  const std::string head = R"({"status":200,"headers":[["content-type","text/plain"],["x-e","é"]]})";
  EXPECT_EQ(full->substr(4, head.size()), head);
  // The length counts bytes, not characters: é takes two, so the head is 69 bytes and the frame 4
  // + 69 + 3 = 76.
  EXPECT_EQ(full->size(), 4 + head.size() + 3);
  // Looking at the lowest length byte is enough because the head is shorter than 256 bytes.
  EXPECT_EQ(std::uint8_t((*full)[0]), head.size());
}

}  // namespace
}  // namespace durira::net
