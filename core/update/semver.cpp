/*
 * Reads a version by cutting the text from its end: build metadata first, then the pre-release,
 * then the three numbers. The first faulty part ends the reading with a reason that
 * ASSIGN_OR_RETURN hands up unchanged. Ordering goes the other way, from the major number down to
 * the build metadata, and uses one identifier comparison for both lists. Identifiers are kept as
 * text, so text() gives back exactly what was parsed.
 */
#include "core/update/semver.h"

#include <algorithm>

namespace durira::update {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Result<std::uint64_t> read_number(std::string_view s, std::string_view what) {
  if (s.empty()) return fail(std::string("the ") + std::string(what) + " version number is missing");
  if (!is_digits(s)) return fail(std::string("the ") + std::string(what) + " version number is not a whole number");
  if (s.size() > 1 && s[0] == '0')
    return fail(std::string("the ") + std::string(what) + " version number has a leading zero");
  std::uint64_t value = 0;
  for (char c : s) {
    // Checked before multiplying, with room for a last digit of 9, so the value cannot wrap. The
    // largest number read is 18446744073709551609.
    if (value > (UINT64_MAX - 9) / 10)
      return fail(std::string("the ") + std::string(what) + " version number is too large");
    value = value * 10 + std::uint64_t(c - '0');
  }
  return value;
}

// The flag is set for pre-releases and not for build metadata: 1.0.0-01 is refused, while 1.0.0+01
// is read.
Result<std::vector<std::string>> read_identifiers(std::string_view s, bool numbers_without_zero,
                                                  std::string_view what) {
  std::vector<std::string> out;
  // Ends only from inside, after the last part. A trailing dot leaves one more, empty part, so
  // "rc." is refused.
  for (std::size_t start = 0;;) {
    const std::size_t dot = s.find('.', start);
    const std::string_view part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return fail(std::string("an identifier of the ") + std::string(what) + " is empty");
    if (!std::all_of(part.begin(), part.end(), is_identifier_char))
      return fail(std::string("the ") + std::string(what) + " may hold only letters, digits and '-'");
    if (numbers_without_zero && is_digits(part) && part.size() > 1 && part[0] == '0')
      return fail(std::string("a number in the ") + std::string(what) + " has a leading zero");
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// Identifier order of pre-releases: numbers numerically and before words, words byte-wise, a shorter
// list that is a prefix of the other first.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool an = is_digits(a[i]), bn = is_digits(b[i]);
    if (an && bn) {
      // Numbers are compared as text, so their length has no limit. Without leading zeros the
      // longer one is larger: 10 beats 9. In build metadata 01 comes after 1, which keeps the two
      // distinct.
      if (a[i].size() != b[i].size()) return a[i].size() <=> b[i].size();
      // At equal length, the byte order of digits is their numeric order.
      if (auto c = a[i].compare(b[i]); c != 0) return c <=> 0;
    } else if (an != bn) {
      return an ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a[i].compare(b[i]); c != 0) {
      return c <=> 0;
    }
  }
  // All shared positions are equal here, so rc comes before rc.1.
  return a.size() <=> b.size();
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ".") + part;
  return out;
}

}  // namespace

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + joined(pre);
  if (!build.empty()) out += "+" + joined(build);
  return out;
}

Result<SemVer> parse_semver(std::string_view text) {
  if (text.empty()) return fail("it is empty");
  SemVer v;
  std::string_view rest = text;
  // The '+' must be cut off before looking for '-', because build metadata may hold a '-' itself:
  // 1.0.0+a-b has no pre-release.
  const std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    ASSIGN_OR_RETURN(auto build, read_identifiers(rest.substr(plus + 1), false, "build metadata"));
    v.build = std::move(build);
    rest = rest.substr(0, plus);
  }
  // Only the first '-' separates; later ones belong to the identifiers, so 1.0.0-rc-1 has the
  // single identifier rc-1.
  const std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    ASSIGN_OR_RETURN(auto pre, read_identifiers(rest.substr(dash + 1), true, "pre-release"));
    v.pre = std::move(pre);
    rest = rest.substr(0, dash);
  }
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    if (i < 2 && dot == std::string_view::npos) return fail("it needs major, minor and patch numbers separated by '.'");
    parts[i] = i < 2 ? rest.substr(0, dot) : rest;
    if (i < 2) rest = rest.substr(dot + 1);
  }
  if (parts[2].find('.') != std::string_view::npos) return fail("it has more than three version numbers");
  static constexpr std::string_view kNames[3] = {"major", "minor", "patch"};
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    ASSIGN_OR_RETURN(auto n, read_number(parts[i], kNames[i]));
    *fields[i] = n;
  }
  return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major <=> b.major;
  if (a.minor != b.minor) return a.minor <=> b.minor;
  if (a.patch != b.patch) return a.patch <=> b.patch;
  // A release ranks above its own pre-releases: 1.0.0-rc.1 comes before 1.0.0.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
  // The reverse of the pre-release rule: 1.0.0 comes before 1.0.0+1.
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_identifiers(a.build, b.build);
}

}  // namespace durira::update
