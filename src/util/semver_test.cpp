/*
 * Checks parse_semver and compare against tables of cases. must_parse turns a failed parse into a
 * recorded test failure but still returns a value, so every later check in the loop still runs.
 * The ordering test compares every pair of a list in ascending order, so the expected result is
 * simply the order of the two indices. The last test checks each case in both argument orders.
 */
#include "util/semver.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

// EXPECT rather than ASSERT, so a failed parse is recorded and a default SemVer (all zero, empty
// strings) is returned for the checks that follow.
util::SemVer must_parse(std::string_view text)
{
  auto version = util::parse_semver(text);
  EXPECT_TRUE(version.has_value()) << text;
  return version.value_or(util::SemVer{});
}

} // namespace

TEST(SemVer, ParsesWellFormedVersions)
{
  struct Case
  {
    const char* text;
    std::uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  };
  // The UINT64_MAX case passes the overflow check in parse_number exactly: before the last digit 5
  // the value is 1844674407370955161, which equals (UINT64_MAX - 5) / 10, so it is not rejected.
  const Case cases[] = {
    {"0.0.0", 0, 0, 0, "", ""},
    {"1.2.3", 1, 2, 3, "", ""},
    {"1.4.0-beta", 1, 4, 0, "beta", ""},
    {"1.4.0+build5", 1, 4, 0, "", "build5"},
    {"1.0.0-rc.1+exp.sha.5114f85", 1, 0, 0, "rc.1", "exp.sha.5114f85"},
    {"1.0.0-x-y--z.0", 1, 0, 0, "x-y--z.0", ""},
    {"1.0.0+001.-", 1, 0, 0, "", "001.-"}, // build identifiers may have leading zeros
    {"1.0.0-0a", 1, 0, 0, "0a", ""},       // alphanumeric, so the leading zero is allowed
    {"18446744073709551615.0.0", UINT64_MAX, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = must_parse(c.text);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.patch, c.patch);
    EXPECT_EQ(v.pre, c.pre);
    EXPECT_EQ(v.build, c.build);
  }
}

TEST(SemVer, RejectsMalformedVersions)
{
  // In "1.2.3-rc.1+a+b", take_suffix splits at the first "+", so the build part "a+b" fails the
  // identifier characters.
  const char* cases[] = {
    "",
    "1",
    "1.2",
    "1.2.3.4",
    "v1.4.0",
    "1.02.0",
    "01.2.0",
    "1.2.00",
    " 1.2.3",
    "1.2.3 ",
    "1.2.3\n",
    "1..3",
    "1.2.",
    "1.2.3-",
    "1.2.3+",
    "1.2.3-rc..1",
    "1.2.3-01",       // numeric pre-release identifier with a leading zero
    "1.2.3-rc.1+a+b", // a second "+"
    "1.2.3-r_c",
    "1.2.3+b\xC3\xA9",
    "-1.2.3",
    "1.-2.3",
    "+1.2.3",
    "18446744073709551616.0.0", // one above 64 bits
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(util::parse_semver(text).has_value());
  }
}

TEST(SemVer, OrdersByPrecedence)
{
  // Ascending precedence, the chain from the Semantic Versioning document
  // plus numeric fields that would sort wrongly as text.
  const std::vector<std::string_view> ascending = {
    "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",  "1.0.0-beta.2",
    "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",            "1.2.0-rc.1",  "1.2.0",
    "1.2.9",       "1.10.0",        "2.0.0",            "10.0.0",
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    // Every ordered pair is compared, including each version with itself, which must compare
    // equal.
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(std::string(ascending[i]) + " vs " + std::string(ascending[j]));
      EXPECT_EQ(util::compare(must_parse(ascending[i]), must_parse(ascending[j])), i <=> j);
    }
  }
}

TEST(SemVer, IgnoresBuildMetadataAndComparesLongNumericIdentifiers)
{
  struct Case
  {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  // The 20-digit and 21-digit identifiers compare by length in compare_numeric and are never
  // parsed into 64 bits.
  const Case cases[] = {
    {"1.2.0+b7", "1.2.0", std::strong_ordering::equal},
    {"1.2.0+b7", "1.2.0+a1", std::strong_ordering::equal},
    {"1.2.0-rc.1+b7", "1.2.0", std::strong_ordering::less},
    // Numeric identifiers beyond 64 bits still compare as numbers.
    {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000", std::strong_ordering::less},
    {"1.0.0-2", "1.0.0-10", std::strong_ordering::less},
    {"1.0.0-999", "1.0.0-a", std::strong_ordering::less},
    {"1.0.0-B", "1.0.0-a", std::strong_ordering::less}, // ASCII order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(util::compare(must_parse(c.a), must_parse(c.b)), c.expected);
    // 0 <=> x reverses a strong_ordering (less becomes greater, equal stays equal), so the swapped
    // comparison must give the reverse result.
    EXPECT_EQ(util::compare(must_parse(c.b), must_parse(c.a)), 0 <=> c.expected);
  }
}
