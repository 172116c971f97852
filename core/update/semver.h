// Semantic versions (major.minor.patch, optional pre-release and build metadata) and their order.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira::update {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // dot-separated identifiers after "-"
  std::vector<std::string> build;  // dot-separated identifiers after "+"

  std::string text() const;
};

// Reads exactly one version; the failure is the reason, as "{what} is not a whole number".
Result<SemVer> parse_semver(std::string_view text);

// Semantic Versioning 2.0 precedence, then build metadata as a last tie-break (none first, then
// identifier by identifier as for pre-releases), so only identical versions compare equal.
std::strong_ordering compare(const SemVer& a, const SemVer& b);
inline bool operator<(const SemVer& a, const SemVer& b) { return compare(a, b) < 0; }
inline bool operator==(const SemVer& a, const SemVer& b) { return compare(a, b) == 0; }

}  // namespace durira::update
