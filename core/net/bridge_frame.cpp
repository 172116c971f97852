/*
 * Decodes request frames into checked requests and encodes answers into frames. Both directions
 * use the same layout: four length bytes with the lowest first, a JSON head of that length, then
 * the raw body up to the end of the frame. For a request, the length is checked before the head is
 * parsed, a strict event-driven reader fills in the head, and the id, method, address, headers and
 * body are then checked in turn. The first failure returns a bad-request error or the address
 * check's own error, and the request is assembled only after the checks pass.
 */
#include "core/net/bridge_frame.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>

namespace durira::net {
namespace {

NetError bad_request(std::string message) { return net_error(NetErrorKind::BadRequest, std::move(message)); }
constexpr std::string_view kUnreadable = "the request is not one the network bridge reads";

// The optionals tell a key that was absent from one given an empty value, which complete() depends
// on.
struct Head {
  std::optional<std::string> id, method, url;
  std::optional<HeaderList> headers;
  bool max_bytes_seen = false;
  std::optional<std::uint64_t> max_bytes;
};

// Reads exactly the head's keys and types: unknown or repeated keys, other types and any nesting
// that is not [[name, value], ...] stop the parse.
class HeadReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  Head head;

  // A null maxBytes is allowed and leaves max_bytes empty, so the default cap applies.
  bool null() override {
    if (depth_ != 1 || key_ != "maxBytes") return false;
    return true;
  }
  bool boolean(bool) override { return false; }
  // The parser reports negative whole numbers here and non-negative ones to number_unsigned, so a
  // negative maxBytes stops the parse.
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t value) override {
    if (depth_ != 1 || key_ != "maxBytes") return false;
    head.max_bytes = value;
    return true;
  }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& value) override {
    // depth_ is 1 inside the head object, 2 inside the headers list and 3 inside one name and
    // value pair. A string directly in the list, at depth 2, is refused below.
    if (depth_ == 3) {
      if (pair_.size() >= 2) return false;
      pair_.push_back(std::move(value));
      return true;
    }
    if (depth_ != 1) return false;
    if (key_ == "id")
      head.id = std::move(value);
    else if (key_ == "method")
      head.method = std::move(value);
    else if (key_ == "url")
      head.url = std::move(value);
    else
      return false;
    return true;
  }
  // Only the outermost value may be an object; the test uses the depth from before the increment.
  bool start_object(std::size_t) override { return depth_++ == 0; }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool key(string_t& key) override {
    static constexpr std::array<std::string_view, 5> kKeys = {"id", "method", "url", "headers", "maxBytes"};
    const auto known = std::find(kKeys.begin(), kKeys.end(), key);
    if (known == kKeys.end()) return false;
    const std::size_t bit = std::size_t(known - kKeys.begin());
    // Each known key owns one bit of seen_, by its place in kKeys: url is at index 2 and uses the
    // bit of value 4. Finding the bit already set means the key is repeated.
    if (seen_ & (1u << bit)) return false;
    seen_ |= 1u << bit;
    if (key == "maxBytes") head.max_bytes_seen = true;
    key_ = std::move(key);
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 1 && key_ == "headers") {
      // Creates the list even when it turns out empty, so that "headers":[] counts as present.
      head.headers.emplace();
    } else if (depth_ == 2) {
      // Moving the strings out of the last pair leaves two elements in the vector, so without this
      // the next pair would be refused as too long.
      pair_.clear();
    } else {
      return false;
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    if (depth_ == 3) {
      // Pairs with no or one string are caught here, since string() refuses only a third.
      if (pair_.size() != 2) return false;
      head.headers->emplace_back(std::move(pair_[0]), std::move(pair_[1]));
    }
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  // maxBytes is the one key that may be left out; headers must be given even when there are none.
  bool complete() const { return head.id && head.method && head.url && head.headers; }

 private:
  int depth_ = 0;
  unsigned seen_ = 0;
  std::string key_;
  std::vector<std::string> pair_;
};

bool is_token_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

// Compares exactly, so the name must already be in lower case, as check_request_headers makes it.
bool is_reserved_header(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kReserved = {
      "te",      "host",    "cookie",     "cookie2",    "expect",         "origin",          "referer",
      "trailer", "upgrade", "connection", "keep-alive", "content-length", "accept-encoding", "transfer-encoding"};
  return std::find(kReserved.begin(), kReserved.end(), name) != kReserved.end() || name.starts_with("proxy-") ||
         name.starts_with("sec-");
}

}  // namespace

// Spells out the ASCII ranges, so the result does not depend on the locale and letters outside
// ASCII are refused.
bool is_request_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Returns a new list in the same order with names in lower case and values unchanged. Repeated
// names are kept as separate entries, and one bad header fails the whole list.
NetResult<HeaderList> check_request_headers(const HeaderList& pairs) {
  if (pairs.size() > kMaxRequestHeaders)
    return fail(bad_request("a request sets at most " + std::to_string(kMaxRequestHeaders) + " headers"));
  HeaderList headers;
  headers.reserve(pairs.size());
  for (const auto& [raw_name, value] : pairs) {
    if (raw_name.empty() ||
        !std::all_of(raw_name.begin(), raw_name.end(), [](char c) { return is_token_char((unsigned char)c); }))
      return fail(bad_request("a header's name is not one"));
    std::string name = raw_name;
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (is_reserved_header(name))
      return fail(bad_request("the network bridge sets the " + name + " header itself or never sends it"));
    // Allows tab and printable ASCII only, which rules out line breaks and bytes above 0x7E. An
    // empty value passes.
    for (unsigned char c : value)
      if (c != '\t' && (c < 0x20 || c > 0x7E)) return fail(bad_request("the " + name + " header's value is not one"));
    headers.emplace_back(std::move(name), value);
  }
  return headers;
}

NetResult<NetRequest> read_request_frame(std::string_view frame) {
  if (frame.size() < 4) return fail(bad_request(std::string(kUnreadable)));
  // The casts to unsigned char stop bytes from 0x80 up from being sign-extended into the higher
  // bits. The bytes 2C 01 00 00 give 300.
  const std::uint32_t head_length =
      std::uint32_t((unsigned char)frame[0]) | std::uint32_t((unsigned char)frame[1]) << 8 |
      std::uint32_t((unsigned char)frame[2]) << 16 | std::uint32_t((unsigned char)frame[3]) << 24;
  // Adds in 64 bits so that the sum cannot wrap. Passing this check also means the body's starting
  // offset below is within the frame.
  if (head_length > kMaxHeadBytes || 4 + std::uint64_t(head_length) > frame.size())
    return fail(bad_request(std::string(kUnreadable)));
  const std::string_view head_text = frame.substr(4, head_length);
  HeadReader reader;
  // The final true asks for strict parsing, so text after the head's closing brace makes it fail.
  const bool parsed = nlohmann::json::sax_parse(head_text.begin(), head_text.end(), &reader,
                                                nlohmann::json::input_format_t::json, true);
  if (!parsed || !reader.complete()) return fail(bad_request(std::string(kUnreadable)));
  Head& head = reader.head;

  if (!is_request_id(*head.id)) return fail(bad_request("a request's id is 1 to 64 letters, digits, - or _"));
  static constexpr std::array<std::string_view, 6> kMethods = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"};
  // The comparison is case-sensitive, so "get" is refused.
  if (std::find(kMethods.begin(), kMethods.end(), *head.method) == kMethods.end())
    return fail(bad_request("the network bridge sends GET, HEAD, POST, PUT, PATCH and DELETE requests only"));
  auto url = parse_url(*head.url);
  if (!url) return fail(bad_request("not a web address"));
  if (auto allowed = check_address(*url); !allowed) return fail(std::move(allowed).error());
  ASSIGN_OR_RETURN(auto headers, check_request_headers(*head.headers));
  const std::string_view body = frame.substr(4 + head_length);
  if (body.size() > kMaxRequestBody)
    return fail(bad_request("the request's body is longer than " + std::to_string(kMaxRequestBody) + " bytes"));
  if ((*head.method == "GET" || *head.method == "HEAD") && !body.empty())
    return fail(bad_request("a GET or HEAD request carries no body"));

  NetRequest request;
  request.id = std::move(*head.id);
  request.method = std::move(*head.method);
  request.url = std::move(*url);
  request.headers = std::move(headers);
  request.body = std::string(body);
  // maxBytes can lower the cap but not raise it: a value at or above kDefaultCap, or none at all,
  // gives kDefaultCap.
  request.cap = head.max_bytes && *head.max_bytes < kDefaultCap ? *head.max_bytes : kDefaultCap;
  return request;
}

NetResult<std::string> frame_answer(const NetAnswer& answer) {
  const NetError unframed = net_error(NetErrorKind::Network, "the answer could not be framed");
  std::string head;
  // dump() throws when a header's name or value is not valid UTF-8; the catch turns that into an
  // error result for the caller.
  try {
    // The ordered type keeps keys as inserted, so status is written before headers. Each header
    // becomes a two-string array, the same shape the request head uses.
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const auto& [name, value] : answer.headers) pairs.push_back({name, value});
    head = nlohmann::ordered_json{{"status", answer.status}, {"headers", std::move(pairs)}}.dump();
  } catch (const nlohmann::json::exception&) {
    return fail(unframed);
  }
  // The length field has 32 bits, so a longer head would be cut off by the cast below.
  if (head.size() >= (std::uint64_t{1} << 32)) return fail(unframed);
  std::string frame;
  frame.reserve(4 + head.size() + answer.body.size());
  const auto n = std::uint32_t(head.size());
  // Writes the lowest byte first, matching read_request_frame: 300 becomes 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) frame += char((n >> shift) & 0xFF);
  frame += head;
  frame += answer.body;
  return frame;
}

}  // namespace durira::net
