/*
 * Parses URL text into a Url and writes it back, and converts form-encoded pairs in both
 * directions. parse_url first strips the input, then walks it with a state machine that may read a
 * character again in the next state and that fills gaps from an optional base. Host text goes to
 * parse_host, which picks between IPv6, opaque host, IPv4 and domain. Refused input comes back as
 * an empty optional rather than an exception. Parts are stored already percent-encoded, so href
 * only joins them. The form functions stand apart from the state machine and share just the
 * encoding helpers.
 */
#include "core/net/url.h"

#include <idn2.h>

#include <cstdlib>
#include <memory>

#include "core/base/percent.h"
#include "core/base/utf8.h"

namespace durira::net {
namespace {

// Lies outside the 0..255 range of a real byte, so a NUL inside the input is not mistaken for its
// end.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only after is_hex. Setting bit 0x20 folds upper case to lower: 'F' (0x46) becomes 'f'
// (0x66), which gives 15.
int hex_value(int c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
// Touches ASCII only and ignores the locale, so the bytes of UTF-8 sequences pass through
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The percent-encode sets, as bytes to encode besides every byte outside 0x20..0x7E.
enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo, Component, Form };

// Of the sets used while parsing a URL, none holds '%', so escapes already in the input are kept
// and not encoded twice. Form does hold it, because serialize_form takes plain text.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  auto any = [c](std::string_view chars) { return chars.find(char(c)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::C0: return false;
    case EncodeSet::Fragment: return any(" \"<>`");
    case EncodeSet::Query: return any(" \"#<>");
    case EncodeSet::SpecialQuery: return any(" \"#<>'");
    case EncodeSet::Path: return any(" \"#<>?`{}");
    case EncodeSet::Userinfo: return any(" \"#<>?^`{}/:;=@[\\]|");
    case EncodeSet::Component: return any(" \"#<>?^`{}/:;=@[\\]|$%&+,");
    case EncodeSet::Form: return any(" \"#<>?^`{}/:;=@[\\]|$%&+,!'()~");
  }
  return false;
}

// Works on bytes, so a multi-byte UTF-8 character becomes several escapes. The digits are upper
// case: 0xE9 is written as %E9.
void percent_encode(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (!in_set(c, set)) {
    out += char(c);
    return;
  }
  out += '%';
  out += kDigits[c >> 4];
  out += kDigits[c & 15];
}

// '%' is absent here because an opaque host keeps its escapes as written. The domain variant below
// adds it, since a domain is decoded first and a '%' still left, as from "%25", must be refused.
bool is_forbidden_host_byte(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' || c == '<' ||
         c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// A whole number of an IPv4 address part; none when not one. Values past 2^32 saturate.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
  // An empty part is not a number, which makes an address such as "1..2" fail. A bare "0x",
  // however, has its prefix removed below and counts as zero.
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    // The lone digit "0" is too short for this branch and stays decimal; "010" is read as octal
    // and gives 8.
    text.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (radix == 16 && is_hex(c))
      digit = hex_value(c);
    else if (radix == 10 && is_digit(c))
      digit = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7')
      digit = c - '0';
    else
      return std::nullopt;
    value = value * std::uint64_t(radix) + std::uint64_t(digit);
    // Clamping at 2^40 keeps the next multiplication within 64 bits however long the text is, and
    // the clamped value still exceeds the largest limit parse_ipv4 allows, 2^32.
    if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
  }
  return value;
}

// The result holds at least one part, even for empty text, so callers may use back() without a
// check. The parts are views into the argument and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Decides whether a host must be an IPv4 address. Once this returns true, parse_host refuses the
// host if parse_ipv4 fails and does not fall back to a domain.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // One trailing dot is ignored, so "1.2.3.4." still counts as an address.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Catches digits that are not a valid number, such as "09", which ipv4_number rejects as octal.
  // The host is then refused instead of passing as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value();
}

// Accepts one to four parts, where the last part fills all the bytes the earlier ones leave. For
// "0x7f.1" the numbers are 127 and 1, and the value is (127 << 24) + 1, that is 127.0.0.1.
std::optional<Ipv4> parse_ipv4(std::string_view text) {
  auto parts = split_dots(text);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // With k parts the last may span 5 - k bytes: below 2^32 when alone, below 2^24 after one other
  // part, below 2^8 when it is the fourth.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t value = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) value += numbers[i] << (8 * (3 - i));
  return Ipv4{std::uint32_t(value)};
}

// Expects the text without its brackets. Pieces are stored from the left as they are read, and the
// ones after "::" are moved to the right end once the total is known.
std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address;
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < input.size() ? (unsigned char)input[i] : kEof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" uses up one piece, which stays zero, and compress remembers the index just after it. A
    // value of -1 means no "::" was seen.
    compress = ++piece;
  }
  while (at(p) != kEof) {
    // Guards the array write at the end of the loop: a ninth piece is refused before it is stored.
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would make the number of omitted pieces ambiguous.
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex belong to a dotted IPv4 tail, so the position goes back to
      // read them again as decimal.
      p -= std::size_t(length);
      // The tail fills two pieces, so at most six may come before it.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share one piece: 192 then 168 gives 192 * 256 + 168 = 0xC0A8. The
        // index moves on after the second and the fourth number.
        address.pieces[piece] = std::uint16_t(address.pieces[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end, as in "1:", promises a piece that never comes. In "1::" another
      // colon follows, so that passes.
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address.pieces[piece++] = std::uint16_t(value);
  }
  if (compress != -1) {
    // Swaps the pieces read after "::" with the zeros at the end, last one first. For "::1",
    // compress is 1 and piece is 2, so one swap exchanges pieces 1 and 7.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address.pieces[piece], address.pieces[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string ipv6_text(const Ipv6& address) {
  // The first longest run of two or more zero pieces is written as "::".
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    if (address.pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address.pieces[j] == 0) ++j;
    // best_length starts at 1, so a lone zero piece is written out as "0". The strict comparison
    // keeps the earlier of two equal runs.
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address.pieces[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // A piece before the run has already written its own colon, so one more is enough; at the
      // very start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string hex;
    // Writes the lowest digit first and puts each next one in front, which leaves no leading
    // zeros. The test comes after the digit, so zero still gives "0".
    for (unsigned v = address.pieces[i];; v >>= 4) {
      hex.insert(hex.begin(), kDigits[v & 15]);
      if (v < 16) break;
    }
    out += hex;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// Memory handed out by libidn2 goes back through the library's own free function.
struct FreeIdn {
  void operator()(char* text) const { idn2_free(text); }
};

// Lower-case ASCII passes as it is; anything else goes through IDNA processing (UTS 46, not transitional).
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  bool ascii = true;
  for (unsigned char c : domain) ascii = ascii && c < 0x80;
  std::string lowered = domain;
  for (char& c : lowered) c = lower(c);
  // Labels that already look like punycode go through libidn2 even when the whole domain is ASCII,
  // so a malformed one is refused instead of copied.
  const bool has_a_label = lowered.rfind("xn--", 0) == 0 || lowered.find(".xn--") != std::string::npos;
  if (ascii && !has_a_label) return lowered;
  char* raw = nullptr;
  if (idn2_to_ascii_8z(domain.c_str(), &raw, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) return std::nullopt;
  std::unique_ptr<char, FreeIdn> out(raw);
  std::string text(out.get());
  for (char& c : text) c = lower(c);
  return text;
}

// opaque is true for schemes that are not special; their hosts are kept nearly as written, with no
// decoding, lower-casing or IPv4 reading. The bracket test comes first, so IPv6 works for both
// kinds.
std::optional<Host> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    // This also rejects a lone "[", so the text has at least two characters when the brackets are
    // cut off.
    if (input.back() != ']') return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return Host(*address);
  }
  if (opaque) {
    std::string out;
    for (unsigned char c : input) {
      if (is_forbidden_host_byte(c)) return std::nullopt;
      percent_encode(out, c, EncodeSet::C0);
    }
    return Host(OpaqueHost{std::move(out)});
  }
  const std::string domain = utf8::repair(percent_decode(input));
  // Refused before IDNA too: the IDNA step reads the domain as a C string, which a NUL would cut short.
  for (unsigned char c : domain)
    if (is_forbidden_domain_byte(c)) return std::nullopt;
  auto ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return std::nullopt;
  // Checked a second time because IDNA mapping can turn other code points into ASCII ones. The
  // IPv4 test below also reads the mapped text for that reason.
  for (unsigned char c : *ascii)
    if (is_forbidden_domain_byte(c)) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return std::nullopt;
    return Host(*address);
  }
  return Host(Domain{std::move(*ascii)});
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool is_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}
bool is_normalized_drive_letter(std::string_view text) { return is_drive_letter(text) && text[1] == ':'; }
// The letter pair must end the text or be followed by a delimiter: "C|/x" qualifies, "C:x" does
// not.
bool starts_with_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char c = text[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
// Escaped dots count as dots, so "%2E%2e" climbs a level just like "..", although the path is
// otherwise never decoded.
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

void copy_authority(Url& url, const Url& base) {
  url.username = base.username;
  url.password = base.password;
  url.host = base.host;
  url.port = base.port;
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// Each state names what the parser expects at the current position. Moving on without consuming
// the character is done by stepping the position back before the loop advances it.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

std::string clean_input(std::string_view input) {
  std::size_t start = 0, end = input.size();
  while (start < end && (unsigned char)input[start] <= 0x20) ++start;
  while (end > start && (unsigned char)input[end - 1] <= 0x20) --end;
  std::string out;
  out.reserve(end - start);
  for (std::size_t i = start; i < end; ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out += input[i];
  return out;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

// A missing host and an EmptyHost both give empty text. Code that must tell them apart has to look
// at host itself, as href does to decide on "//".
std::string Url::host_text() const {
  if (!host) return {};
  struct Writer {
    std::string operator()(const Domain& d) const { return d.text; }
    std::string operator()(const OpaqueHost& o) const { return o.text; }
    std::string operator()(const EmptyHost&) const { return {}; }
    std::string operator()(const Ipv6& a) const { return ipv6_text(a); }
    std::string operator()(const Ipv4& a) const {
      return std::to_string(a.value >> 24) + "." + std::to_string((a.value >> 16) & 255) + "." +
             std::to_string((a.value >> 8) & 255) + "." + std::to_string(a.value & 255);
    }
  };
  return std::visit(Writer{}, *host);
}

std::string Url::path_text() const {
  if (opaque_path) return *opaque_path;
  std::string out;
  // An empty last segment yields the trailing slash: {"a", ""} is written as "/a/".
  for (const std::string& segment : path) out += "/" + segment;
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host_text();
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Without a host, a path whose first segment is empty would start with "//" and be read back
    // as an authority. The segments {"", "p"} under scheme "foo" are therefore written
    // "foo:/.//p".
    out += "/.";
  }
  out += path_text();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

// Returns nothing when the input is refused, or when it is relative and no base is given. The base
// is only read during the call, and its parts are copied into the result.
std::optional<Url> parse_url(std::string_view raw_input, const Url* base) {
  const std::string input = clean_input(raw_input);
  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const auto n = std::ptrdiff_t(input.size());
  // Starts the query at "?" or the fragment at "#"; false for any other character.
  auto query_or_fragment = [&](int c) {
    if (c == '?') {
      url.query = "";
      state = State::Query;
    } else if (c == '#') {
      url.fragment = "";
      state = State::Fragment;
    } else {
      return false;
    }
    return true;
  };
  auto at = [&](std::ptrdiff_t i) -> int { return i >= 0 && i < n ? (unsigned char)input[std::size_t(i)] : kEof; };

  // The position is signed because states step back with --p and a restart sets it to -1; the
  // increment then lands on the character to read again.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer += lower(char(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;
      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(char(c));
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (url.is_special() && base && base->scheme == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (url.is_special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state = State::PathOrAuthority;
            ++p;
          } else {
            url.opaque_path = "";
            state = State::OpaquePath;
          }
        } else {
          buffer.clear();
          state = State::NoScheme;
          // The text was not a scheme after all, as in "api.openai.com/v1", so parsing restarts
          // from the first character as a relative reference.
          p = -1;
        }
        break;
      case State::NoScheme:
        // A base with an opaque path has no segments to resolve against, so only a fragment can be
        // added to it.
        if (!base || (base->opaque_path && c != '#')) return std::nullopt;
        if (base->opaque_path && c == '#') {
          url.scheme = base->scheme;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.fragment = "";
          state = State::Fragment;
        } else if (base->scheme != "file") {
          state = State::Relative;
          --p;
        } else {
          state = State::File;
          --p;
        }
        break;
      case State::SpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::Relative:
        url.scheme = base->scheme;
        if (c == '/' || (url.is_special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copy_authority(url, *base);
          url.path = base->path;
          url.query = base->query;
          // An empty reference keeps the base's path and query, "?" replaces the query and "#"
          // keeps both. Anything else is a path that replaces the last segment: "c" against "/a/b"
          // gives "/a/c".
          if (!query_or_fragment(c) && c != kEof) {
            url.query.reset();
            shorten_path(url);
            state = State::Path;
            --p;
          }
        }
        break;
      case State::RelativeSlash:
        if (url.is_special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          copy_authority(url, *base);
          state = State::Path;
          --p;
        }
        break;
      case State::SpecialAuthoritySlashes:
        // Slashes are optional here: two are skipped at once, and anything else is read again by
        // the next state, so "https:h" has the host "h" when no base shares the scheme.
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/')
          ++p;
        else
          --p;
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // An earlier "@" turned out to be part of the credentials, so it is put back in escaped
          // form. In "a@b@c" the username becomes "a%40b" and the host is "c".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (unsigned char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode(password_token_seen ? url.password : url.username, b, EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // The buffer holds the characters since the last "@", which are the host and port. Going
          // back by its length plus one lets the Host state read them from the start.
          p -= std::ptrdiff_t(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += char(c);
        }
        break;
      case State::Host:
        // Colons inside brackets belong to an IPv6 address and do not begin the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !url.is_special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
          --p;
          if (url.is_special() && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !url.is_special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += char(c);
        }
        break;
      case State::Port:
        if (is_digit(c)) {
          buffer += char(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + std::uint32_t(d - '0');
              // Checking after each digit keeps the sum small, so a long run of digits cannot
              // overflow it.
              if (port > 65535) return std::nullopt;
            }
            if (default_port(url.scheme) == port)
              url.port.reset();
            else
              url.port = std::uint16_t(port);
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;
      case State::File:
        url.scheme = "file";
        url.host = EmptyHost{};
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (!query_or_fragment(c) && c != kEof) {
            url.query.reset();
            // A reference that begins with a drive letter replaces the whole base path instead of
            // being resolved against it.
            if (!starts_with_drive_letter(std::string_view(input).substr(std::size_t(p))))
              shorten_path(url);
            else
              url.path.clear();
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            // The position may equal the input length here; taking the rest is then still valid
            // and gives empty text. When the reference names no drive, the base's drive letter is
            // carried over.
            if (!starts_with_drive_letter(std::string_view(input).substr(std::size_t(p))) && !base->path.empty() &&
                is_normalized_drive_letter(base->path[0]))
              url.path.push_back(base->path[0]);
          }
          state = State::Path;
          --p;
        }
        break;
      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_drive_letter(buffer)) {
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = EmptyHost{};
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return std::nullopt;
            if (auto* domain = std::get_if<Domain>(&*host); domain && domain->text == "localhost") host = EmptyHost{};
            url.host = std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += char(c);
        }
        break;
      case State::PathStart:
        if (url.is_special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (!query_or_fragment(c) && c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;
      case State::Path: {
        const bool slash = c == '/' || (url.is_special() && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
          if (is_double_dot(buffer)) {
            shorten_path(url);
            // A final ".." or "." leaves an empty segment, so the trailing slash survives:
            // "/a/b/.." becomes "/a/". When a slash follows, the next segment takes that place.
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // Only the first segment of a file path is normalized, from "C|" to "C:", the form
            // shorten_path recognizes.
            if (url.scheme == "file" && url.path.empty() && is_drive_letter(buffer)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          query_or_fragment(c);
        } else {
          percent_encode(buffer, (unsigned char)c, EncodeSet::Path);
        }
        break;
      }
      case State::OpaquePath:
        if (query_or_fragment(c)) break;
        // A space is escaped only directly before "?" or "#"; the C0 set would leave it bare, and
        // other spaces in an opaque path stay as they are.
        if (c == ' ') {
          const int next = at(p + 1);
          *url.opaque_path += (next == '?' || next == '#') ? "%20" : " ";
        } else if (c != kEof) {
          percent_encode(*url.opaque_path, (unsigned char)c, EncodeSet::C0);
        }
        break;
      case State::Query:
        if (c == '#') {
          url.fragment = "";
          state = State::Fragment;
        } else if (c != kEof) {
          percent_encode(*url.query, (unsigned char)c, url.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;
      case State::Fragment:
        if (c != kEof) percent_encode(*url.fragment, (unsigned char)c, EncodeSet::Fragment);
        break;
    }
    // A state that stepped back at the end of the input leaves the position below n, so the loop
    // runs again and lets the next state handle the end too.
    if (c == kEof && p >= n) break;
  }
  return url;
}

// Keeps the order and any repeated names. Empty stretches between "&" are skipped, but "c" gives
// an empty value and "=v" an empty name.
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view sequence = text.substr(start, end - start);
    if (!sequence.empty()) {
      const std::size_t eq = sequence.find('=');
      std::string name(sequence.substr(0, eq));
      std::string value(eq == std::string_view::npos ? std::string_view() : sequence.substr(eq + 1));
      // Plus signs become spaces before decoding, so that an escaped plus, "%2B", remains a plus.
      for (char& ch : name)
        if (ch == '+') ch = ' ';
      for (char& ch : value)
        if (ch == '+') ch = ' ';
      pairs.emplace_back(utf8::repair(percent_decode(name)), utf8::repair(percent_decode(value)));
    }
    start = end + 1;
  }
  return pairs;
}

std::string serialize_form(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  auto write = [&out](std::string_view text) {
    for (unsigned char c : text) {
      if (c == ' ')
        out += '+';
      else
        percent_encode(out, c, EncodeSet::Form);
    }
  };
  for (const auto& [name, value] : pairs) {
    // Each written pair contains at least "=", so the text is empty only before the first one,
    // even if that pair has an empty name and value.
    if (!out.empty()) out += '&';
    write(name);
    out += '=';
    write(value);
  }
  return out;
}

}  // namespace durira::net
