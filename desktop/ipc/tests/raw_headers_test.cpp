/*
 * Runs the header readers against a small in-memory header map and checks both the values they
 * return and the exact text of their errors. The number and path tests are table-driven: a row is
 * loaded into a fresh map, the reader is called, and the row's optional result decides whether
 * success or a message is expected. The id test instead changes one map between calls. The header
 * name in a message is the one passed in, or x-path for the path reader.
 */
#include "desktop/ipc/raw_headers.h"

#include <gtest/gtest.h>

#include <map>

namespace durira::ipc {
namespace {

// The returned view points into `values`, so it holds only until that entry is changed or erased.
// An absent name gives nullopt, which is distinct from a present but empty value.
struct Headers {
  std::map<std::string, std::string> values;
  std::optional<std::string_view> header(std::string_view name) const {
    auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return std::string_view(found->second);
  }
};

// The two widths have separate results because one text can fit the first and not the second:
// 4294967296 is 2^32, one more than a uint32_t can hold.
struct NumberCase {
  std::optional<std::string> value;
  std::optional<uint64_t> u64;  // none: refused with `message`
  std::optional<uint32_t> u32;
  std::string message;
};

TEST(RawHeaders, NumbersAreWholeDecimalNumbersWithinTheirBound) {
  const std::string not_whole = "x-at-ms is not a whole number";
  const std::string missing = "the request has no x-at-ms header";
  // Spaces and tabs leave the header readable and fail as numbers. A line feed, 0x7f or a
  // non-ASCII byte makes the header count as missing, so those rows expect the other message.
  const std::vector<NumberCase> cases = {
      {"0", 0, 0, ""},
      {"+12", 12, 12, ""},
      {"0042", 42, 42, ""},
      {"4294967295", 4294967295u, 4294967295u, ""},
      {"4294967296", 4294967296u, std::nullopt, not_whole},
      {"18446744073709551615", UINT64_MAX, std::nullopt, not_whole},
      {"18446744073709551616", std::nullopt, std::nullopt, not_whole},
      {"99999999999999999999", std::nullopt, std::nullopt, not_whole},
      {"-1", std::nullopt, std::nullopt, not_whole},
      {"1.5", std::nullopt, std::nullopt, not_whole},
      {" 12", std::nullopt, std::nullopt, not_whole},
      {"12 ", std::nullopt, std::nullopt, not_whole},
      {"\t12", std::nullopt, std::nullopt, not_whole},
      {"", std::nullopt, std::nullopt, not_whole},
      {"+", std::nullopt, std::nullopt, not_whole},
      {"++1", std::nullopt, std::nullopt, not_whole},
      {"1e3", std::nullopt, std::nullopt, not_whole},
      {std::nullopt, std::nullopt, std::nullopt, missing},
      {"1\xc3\xa9", std::nullopt, std::nullopt, missing},
      {"12\x7f", std::nullopt, std::nullopt, missing},
      {"\n12", std::nullopt, std::nullopt, missing},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.value.value_or("(missing)"));
    Headers headers;
    if (c.value) headers.values["x-at-ms"] = *c.value;
    auto wide = header_number(headers, "x-at-ms");
    auto narrow = header_u32(headers, "x-at-ms");
    if (c.u64) {
      // ASSERT leaves the test on failure, so the result is not dereferenced when it holds an
      // error.
      ASSERT_TRUE(wide.ok()) << wide.error();
      EXPECT_EQ(*wide, *c.u64);
    } else {
      ASSERT_FALSE(wide.ok());
      EXPECT_EQ(wide.error(), c.message);
    }
    if (c.u32) {
      ASSERT_TRUE(narrow.ok()) << narrow.error();
      EXPECT_EQ(*narrow, *c.u32);
    } else {
      ASSERT_FALSE(narrow.ok());
      EXPECT_EQ(narrow.error(), c.message);
    }
  }
}

// The message tells which step refused the value. 4294967296 is read as a 64-bit number and fails
// on narrowing, while 99999999999999999999 exceeds even 64 bits and fails on reading.
TEST(RawHeaders, IdsAreNarrowedAfterTheyAreRead) {
  Headers headers{{{"x-made", "4294967296"}}};
  EXPECT_EQ(header_id(headers, "x-made").error(), "number too large to fit in target type");
  headers.values["x-made"] = "4294967295";
  EXPECT_EQ(*header_id(headers, "x-made"), 4294967295u);
  headers.values["x-made"] = "99999999999999999999";
  EXPECT_EQ(header_id(headers, "x-made").error(), "x-made is not a whole number");
  headers.values.clear();
  EXPECT_EQ(header_id(headers, "x-made").error(), "the request has no x-made header");
}

TEST(RawHeaders, PathIsPercentDecodedOnly) {
  struct PathCase {
    std::optional<std::string> value;
    // An empty string here is a successful result; nullopt means the value is refused with
    // `message`.
    std::optional<std::string> decoded;
    std::string message;
  };
  // "+" stays a plus, unlike in form encoding. UTF-8 is judged after decoding: %FF gives a byte
  // that UTF-8 never uses, and %C3 a lead byte followed by "." instead of a continuation byte.
  const std::vector<PathCase> cases = {
      {"media%2Fmy%20clip.mov", "media/my clip.mov", ""},
      {"media%2fa+b.mov", "media/a+b.mov", ""},
      {"media/plain.wav", "media/plain.wav", ""},
      {"media/%C3%A9t%C3%A9.wav", "media/\xc3\xa9t\xc3\xa9.wav", ""},
      {"", "", ""},
      {"media/a%", std::nullopt, "x-path is not percent-encoded"},
      {"media/a%4", std::nullopt, "x-path is not percent-encoded"},
      {"media/%G1.wav", std::nullopt, "x-path is not percent-encoded"},
      {"media/%1G.wav", std::nullopt, "x-path is not percent-encoded"},
      {"media/%FF.wav", std::nullopt, "x-path is not UTF-8"},
      {"media/%C3.wav", std::nullopt, "x-path is not UTF-8"},
      {"media/\xc3\xa9.wav", std::nullopt, "the request has no x-path header"},
      {std::nullopt, std::nullopt, "the request has no x-path header"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.value.value_or("(missing)"));
    Headers headers;
    if (c.value) headers.values["x-path"] = *c.value;
    auto path = header_path(headers);
    if (c.decoded) {
      ASSERT_TRUE(path.ok()) << path.error();
      EXPECT_EQ(*path, *c.decoded);
    } else {
      ASSERT_FALSE(path.ok());
      EXPECT_EQ(path.error(), c.message);
    }
  }
}

}  // namespace
}  // namespace durira::ipc
