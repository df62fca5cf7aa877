/*
 * Checks parse_procfs_number against a table of fields and next_field against a table of texts.
 * Each case is tagged with SCOPED_TRACE so that a failure names its case. all_fields drains a
 * FieldCursor the way callers do, stopping at the first empty view, which next_field gives only
 * when no field is left.
 */
#include "monitor/procfs_fields.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace monitor {
namespace {

TEST(ParseProcfsNumber, Cases)
{
  struct Case
  {
    const char* name;
    std::string_view field;
    std::uint64_t expected;
  };
  // The 64-bit edge lies between 18446744073709551615, which parses, and one more, which gives 0.
  // Twenty-five digits with leading zeros still give 42, so the limit is on the value, not on the
  // digit count.
  const Case cases[] = {
    {"digits", "12345", 12345},
    {"plus sign", "+7", 7},
    {"two plus signs", "++7", 0},
    {"plus alone", "+", 0},
    {"empty", "", 0},
    {"minus", "-1", 0},
    {"trailing letter", "12kB", 0},
    {"inner space", "1 2", 0},
    {"largest", "18446744073709551615", 18446744073709551615ULL},
    {"one more", "18446744073709551616", 0},
    {"twenty nines", "99999999999999999999", 0},
    {"leading zeros beyond twenty digits", "0000000000000000000000042", 42},
    {"non-ASCII digit", "\u0661", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_procfs_number(c.field), c.expected);
  }
}

std::vector<std::string_view> all_fields(std::string_view text)
{
  std::vector<std::string_view> fields;
  FieldCursor cursor{text};
  for (std::string_view f = next_field(cursor); !f.empty(); f = next_field(cursor)) {
    fields.push_back(f);
  }
  return fields;
}

TEST(NextField, SplitsAtRunsOfUnicodeWhiteSpace)
{
  struct Case
  {
    const char* name;
    std::string_view text;
    std::vector<std::string_view> expected;
  };
  // Any byte outside printable ASCII, space and line feed (a tab, 0x01, any UTF-8 lead byte) ends
  // the inline scan and sends the call to next_field_slow, so these cases cover both paths.
  const Case cases[] = {
    {"spaces and line feeds", "  a bb\n\nccc ", {"a", "bb", "ccc"}},
    {"tab, vertical tab, form feed, carriage return", "a\tb\vc\fd\re", {"a", "b", "c", "d", "e"}},
    {"no-break space, next line, ideographic space", "a\u00a0b\u0085c\u3000d", {"a", "b", "c", "d"}},
    {"control character and non-ASCII letters are field text", "a\x01z \u00e9t\u00e9", {"a\x01z", "\u00e9t\u00e9"}},
    {"zero width space is no White_Space", "a\u200bb", {"a\u200bb"}},
    {"only white space", " \t\u2028 ", {}},
    {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all_fields(c.text), c.expected);
  }
}

} // namespace
} // namespace monitor
