#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// A Semantic Versioning 2.0.0 version. Ordering follows the standard:
// major, minor, patch, then a pre-release sorts below the release; build
// metadata never takes part in the comparison.
struct SemVer
{
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;   // pre-release identifiers joined by ".", empty when none
  std::string build; // build metadata, empty when none
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" strictly (no leading zeros in
// numbers or numeric identifiers, nothing else); nothing on failure.
std::optional<SemVer> parse_semver(std::string_view text);

// The precedence of `a` against `b`: numbers first, then a pre-release below
// its release and pre-release identifiers in turn; build metadata is ignored,
// so 1.2.0+b7 and 1.2.0 compare equal.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

} // namespace util
