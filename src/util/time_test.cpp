/*
 * Tests for the calendar and time helpers, mostly as tables of cases, each tagged with
 * SCOPED_TRACE so a failure names its case. Day numbers are checked against known dates, against
 * each other by walking consecutive days, and at the 64-bit extremes. The same range limits are
 * then checked through formatting with fixed offsets, formatting in a zone set per case with
 * ScopedTz, and strict parsing, which must accept exactly what formatting produces. A final test
 * checks the wall clock.
 */
#include "util/time.hpp"

#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scoped_tz.hpp"

namespace {

using util::CivilDate;

// Derived from the last day of the range, 95026601: (95026601 + 1) * 86400 - 1 = 8210298412799.
constexpr std::int64_t k_last_second = 8210298412799; // +262143-12-31T23:59:59Z

// First second of the range, computed at call time from day -96465658, which gives -8334632851200.
std::int64_t first_second()
{
  return util::days_from_civil({util::k_min_year, 1, 1}) * 86400;
}

} // namespace

TEST(CivilDays, KnownDates)
{
  struct Case
  {
    const char* name;
    CivilDate date;
    std::int64_t days;
  };
  // Each case is checked both ways: date to day number and back. Year zero's leap day, -719469,
  // sits just before 0000-03-01 (-719468), the origin of the era arithmetic.
  const Case cases[] = {
    {"epoch", {1970, 1, 1}, 0},
    {"day before epoch", {1969, 12, 31}, -1},
    {"leap day 2000", {2000, 2, 29}, 11016},
    {"after leap day 2024", {2024, 3, 1}, 19783},
    {"2025-01-01", {2025, 1, 1}, 20089},
    {"year zero March", {0, 3, 1}, -719468},
    {"year zero leap day", {0, 2, 29}, -719469},
    {"last day of year -1", {-1, 12, 31}, -719529},
    {"first day of range", {-262144, 1, 1}, -96465658},
    {"last day of range", {262143, 12, 31}, 95026601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::days_from_civil(c.date), c.days);
    const CivilDate back = util::civil_from_days(c.days);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

// Walks day by day across leap years, century and 400-year boundaries, year
// zero and both ends of the range: each day must follow the one before it in
// the calendar and round-trip, and the weekday must advance by one.
TEST(CivilDays, ConsecutiveDaysFollowTheCalendar)
{
  // The first start crosses years -400, -100, 0, 100 and 400. The second starts 800 days before
  // the range and the third ends beyond it, so both range edges are walked too.
  const std::int64_t starts[] = {
    util::days_from_civil({-401, 1, 1}),
    util::days_from_civil({util::k_min_year, 1, 1}) - 800,
    util::days_from_civil({util::k_max_year - 2, 1, 1}),
  };
  for (const std::int64_t start : starts) {
    SCOPED_TRACE(start);
    CivilDate prev = util::civil_from_days(start);
    unsigned prev_weekday = util::weekday_from_monday(start);
    // The first start runs 292800 days, about 801 years; the others run 3000 days, enough to pass
    // the edge of the range.
    const std::int64_t span = start == starts[0] ? 800 * 366 : 3000;
    for (std::int64_t d = start + 1; d < start + span; ++d) {
      const CivilDate cur = util::civil_from_days(d);
      ASSERT_EQ(util::days_from_civil(cur), d);
      ASSERT_GE(cur.day, 1u);
      // On a first day the month must wrap from 12 to 1 with the year advancing, or simply
      // advance; the previous day, the month's last, is at least 28.
      if (cur.day == 1) {
        // A new month starts after the last day of the previous one.
        ASSERT_TRUE(cur.month == prev.month + 1 || (cur.month == 1 && prev.month == 12 && cur.year == prev.year + 1))
          << d;
        ASSERT_GE(prev.day, 28u) << d;
      } else {
        ASSERT_EQ(cur.day, prev.day + 1) << d;
        ASSERT_EQ(cur.month, prev.month) << d;
        ASSERT_EQ(cur.year, prev.year) << d;
      }
      const unsigned weekday = util::weekday_from_monday(d);
      // Across negative day numbers this exercises the double floor_mod in weekday_from_monday,
      // which keeps the result in 0..6.
      ASSERT_EQ(weekday, (prev_weekday + 1) % 7) << d;
      prev = cur;
      prev_weekday = weekday;
    }
  }
}

TEST(CivilDays, ExtremeDayNumbersGiveValidDates)
{
  // Only the fields' ranges are checked, since the year of these day numbers has no known value.
  // civil_from_days splits off whole eras first, so neither extreme overflows.
  for (const std::int64_t d : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    SCOPED_TRACE(d);
    const CivilDate date = util::civil_from_days(d);
    EXPECT_GE(date.month, 1u);
    EXPECT_LE(date.month, 12u);
    EXPECT_GE(date.day, 1u);
    EXPECT_LE(date.day, 31u);
    EXPECT_LT(util::weekday_from_monday(d), 7u);
  }
}

TEST(CivilDays, WeekdayFromMonday)
{
  struct Case
  {
    const char* name;
    std::int64_t days;
    unsigned weekday;
  };
  const Case cases[] = {
    {"1970-01-01 Thursday", 0, 3},
    {"1969-12-31 Wednesday", -1, 2},
    {"1969-12-29 Monday", -3, 0},
    {"2025-01-01 Wednesday", util::days_from_civil({2025, 1, 1}), 2},
    {"2024-05-12 Sunday", util::days_from_civil({2024, 5, 12}), 6},
    {"2024-05-13 Monday", util::days_from_civil({2024, 5, 13}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::weekday_from_monday(c.days), c.weekday);
  }
}

TEST(CivilDays, FloorDaysRoundsTowardsMinusInfinity)
{
  struct Case
  {
    std::int64_t secs;
    std::int64_t days;
  };
  // Negative seconds round down: -1 and -86400 are day -1, -86401 is day -2.
  const Case cases[] = {{0, 0}, {86399, 0}, {86400, 1}, {-1, -1}, {-86400, -1}, {-86401, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secs);
    EXPECT_EQ(util::floor_days(c.secs), c.days);
  }
}

TEST(CivilDays, RangeEdges)
{
  const std::int64_t first = util::days_from_civil({util::k_min_year, 1, 1});
  const std::int64_t last = util::days_from_civil({util::k_max_year, 12, 31});
  EXPECT_TRUE(util::day_in_range(first));
  EXPECT_FALSE(util::day_in_range(first - 1));
  EXPECT_TRUE(util::day_in_range(last));
  EXPECT_FALSE(util::day_in_range(last + 1));
  // The last second still lies on the last day; one second later lies on the day after, outside
  // the range.
  EXPECT_EQ(util::floor_days(k_last_second), last);
  EXPECT_EQ(util::floor_days(k_last_second + 1), last + 1);
}

TEST(FormatDate, YearWidthAndSign)
{
  struct Case
  {
    CivilDate date;
    const char* expected;
  };
  // Years 0..9999 use {:04}; others use {:+05}, whose width counts the sign, giving "-0001" and
  // "+10000".
  const Case cases[] = {
    {{2024, 5, 6}, "2024-05-06"},
    {{0, 1, 1}, "0000-01-01"},
    {{9, 1, 1}, "0009-01-01"},
    {{9999, 12, 31}, "9999-12-31"},
    {{10000, 1, 1}, "+10000-01-01"},
    {{-1, 1, 1}, "-0001-01-01"},
    {{-9999, 1, 1}, "-9999-01-01"},
    {{-262144, 1, 1}, "-262144-01-01"},
    {{262143, 12, 31}, "+262143-12-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(util::format_date(c.date), c.expected);
  }
}

TEST(FormatDatetime, FixedOffsets)
{
  struct Case
  {
    const char* name;
    std::int64_t secs;
    std::int32_t offset;
    std::optional<std::string> expected;
  };
  const std::int64_t first = first_second();
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // 8 * 3600 + 343 shifts the time to 08:05:43, but 343 / 60 = 5 whole minutes are printed:
  // "+0805". An offset of -30 prints "-0000" because the sign comes from the whole offset. For
  // int64 min, the UTC-day check rejects the instant before the offset is added, so the sum never
  // overflows.
  const Case cases[] = {
    {"utc", 1234567890, 0, "2009-02-13T23:31:30+0000"},
    {"epoch", 0, 0, "1970-01-01T00:00:00+0000"},
    {"second before epoch", -1, 0, "1969-12-31T23:59:59+0000"},
    {"east", 0, 8 * 3600, "1970-01-01T08:00:00+0800"},
    {"west", 0, -5 * 3600, "1969-12-31T19:00:00-0500"},
    {"half hour", 0, 5 * 3600 + 1800, "1970-01-01T05:30:00+0530"},
    {"odd seconds keep their shift but not their text", 0, 8 * 3600 + 343, "1970-01-01T08:05:43+0805"},
    {"negative under a minute keeps its sign", 0, -30, "1969-12-31T23:59:30-0000"},
    {"year 10000", util::days_from_civil({10000, 1, 1}) * 86400, 0, "+10000-01-01T00:00:00+0000"},
    {"year -1", util::days_from_civil({-1, 7, 4}) * 86400 + 3723, 0, "-0001-07-04T01:02:03+0000"},
    {"first second", first, 0, "-262144-01-01T00:00:00+0000"},
    {"before first second", first - 1, 0, std::nullopt},
    {"shifted before the range", first, -3600, std::nullopt},
    {"last second", k_last_second, 0, "+262143-12-31T23:59:59+0000"},
    {"after last second", k_last_second + 1, 0, std::nullopt},
    {"shifted after the range", k_last_second, 3600, std::nullopt},
    {"shifted back into the range is still out", k_last_second + 1, -3600, std::nullopt},
    {"int64 max", max, 0, std::nullopt},
    {"int64 min", min, -3600, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::format_datetime(c.secs, c.offset), c.expected);
  }
}

TEST(LocalDatetime, FollowsTheZone)
{
  struct Case
  {
    const char* name;
    const char* tz;
    std::int64_t secs;
    std::optional<std::string> expected;
  };
  // 1711846799 is 00:59:59 UTC, so CET gives 01:59:59 and the next second jumps to 03:00:00 at
  // +0200. Likewise 1729990799 reads 02:59:59 at +0200 and the next second 02:00:00 at +0100. At
  // the last second, +8 hours moves the local day into year 262144 and fails, while -5 hours stays
  // inside.
  const Case cases[] = {
    {"utc", "UTC0", 1234567890, "2009-02-13T23:31:30+0000"},
    {"utc epoch", "UTC0", 0, "1970-01-01T00:00:00+0000"},
    {"east fixed", "CST-8", 1234567890, "2009-02-14T07:31:30+0800"},
    {"west fixed", "EST5", 1234567890, "2009-02-13T18:31:30-0500"},
    {"zone file", "Asia/Shanghai", 1234567890, "2009-02-14T07:31:30+0800"},
    {"before spring forward", "CET-1CEST,M3.5.0,M10.5.0/3", 1711846799, "2024-03-31T01:59:59+0100"},
    {"after spring forward", "CET-1CEST,M3.5.0,M10.5.0/3", 1711846800, "2024-03-31T03:00:00+0200"},
    {"before fall back", "CET-1CEST,M3.5.0,M10.5.0/3", 1729990799, "2024-10-27T02:59:59+0200"},
    {"after fall back", "CET-1CEST,M3.5.0,M10.5.0/3", 1729990800, "2024-10-27T02:00:00+0100"},
    {"utc first second", "UTC0", first_second(), "-262144-01-01T00:00:00+0000"},
    {"utc before first second", "UTC0", first_second() - 1, std::nullopt},
    {"utc last second", "UTC0", k_last_second, "+262143-12-31T23:59:59+0000"},
    {"utc after last second", "UTC0", k_last_second + 1, std::nullopt},
    {"east shifts the last second out", "CST-8", k_last_second, std::nullopt},
    {"west keeps the last second", "EST5", k_last_second, "+262143-12-31T18:59:59-0500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // local_offset calls tzset only once per process, so each case relies on ScopedTz having put
    // its zone in place for this call.
    ScopedTz tz(c.tz);
    EXPECT_EQ(util::local_datetime(c.secs), c.expected);
  }
}

// localtime_r cannot hold years beyond int; such instants get the zone's
// offset at the edge of what it converts instead of no answer.
TEST(LocalOffset, FarInstantsUseTheEdgeRule)
{
  // The int64 extremes lie beyond the years localtime_r can hold and are clamped to the edge
  // years; EST5 has no daylight rule, so every instant must give -18000.
  const std::int64_t instants[] = {
    std::numeric_limits<std::int64_t>::min(),
    first_second(),
    0,
    k_last_second,
    std::numeric_limits<std::int64_t>::max(),
  };
  ScopedTz tz("EST5");
  for (const std::int64_t secs : instants) {
    SCOPED_TRACE(secs);
    EXPECT_EQ(util::local_offset(secs), -5 * 3600);
  }
}

TEST(ParseDatetime, AcceptsTheFormattedForm)
{
  struct Case
  {
    const char* text;
    std::int64_t expected;
  };
  // A signed year may have extra leading zeros, as in "+000010000". "-0000" and "+0000" give the
  // same instant, and the colon in the offset is optional.
  const Case cases[] = {
    {"2009-02-13T23:31:30+0000", 1234567890},
    {"2009-02-14T07:31:30+0800", 1234567890},
    {"2009-02-13T18:31:30-0500", 1234567890},
    {"2009-02-14T07:31:30+08:00", 1234567890},
    {"2009-02-13T18:31:30-05:00", 1234567890},
    {"2009-02-13T23:31:30-0000", 1234567890},
    {"+2009-02-13T23:31:30+0000", 1234567890},
    {"1970-01-01T00:00:00+0000", 0},
    {"1969-12-31T23:59:59+0000", -1},
    {"2024-02-29T00:00:00+0000", util::days_from_civil({2024, 2, 29}) * 86400},
    {"2000-02-29T00:00:00+0000", util::days_from_civil({2000, 2, 29}) * 86400},
    {"+10000-01-01T00:00:00+0000", util::days_from_civil({10000, 1, 1}) * 86400},
    {"-0001-07-04T01:02:03+0000", util::days_from_civil({-1, 7, 4}) * 86400 + 3723},
    {"+000010000-01-01T00:00:00+0000", util::days_from_civil({10000, 1, 1}) * 86400},
    {"-262144-01-01T00:00:00+0000", first_second()},
    {"+262143-12-31T23:59:59+0000", k_last_second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(util::parse_datetime(c.text), c.expected);
  }
}

TEST(ParseDatetime, RejectsEverythingElse)
{
  // An unsigned year must have exactly four digits, and a signed one at least four. In "+08::00"
  // only one colon is consumed, so the minutes fail. "+08000" parses a full offset but leaves text
  // behind. The last three dates are valid in local time, but their instants fall one hour before
  // the range or one minute after it. The huge year fails while its digits are read, as soon as
  // the value passes 262144.
  const char* const cases[] = {
    "",
    " 2009-02-13T23:31:30+0000",
    "2009-02-13T23:31:30+0000 ",
    "2009-02-13T23:31:30+0000\n",
    "2009-02-13T23:31:30Z",
    "2009-02-13T23:31:30",
    "2009-02-13T23:31:30+",
    "2009-02-13 23:31:30+0000",
    "2009-02-13t23:31:30+0000",
    "2024-1-01T00:00:00+0000",
    "2024-01-1T00:00:00+0000",
    "2024-01-01T0:00:00+0000",
    "10000-01-01T00:00:00+0000",
    "999-01-01T00:00:00+0000",
    "+999-01-01T00:00:00+0000",
    "--2024-01-01T00:00:00+0000",
    "2023-02-29T00:00:00+0000",
    "1900-02-29T00:00:00+0000",
    "2024-04-31T00:00:00+0000",
    "2024-13-01T00:00:00+0000",
    "2024-00-01T00:00:00+0000",
    "2024-01-00T00:00:00+0000",
    "2024-01-01T24:00:00+0000",
    "2024-01-01T23:60:00+0000",
    "2024-01-01T23:59:60+0000",
    "2024-01-01T00:00:00+2400",
    "2024-01-01T00:00:00+0060",
    "2024-01-01T00:00:00+080",
    "2024-01-01T00:00:00+08:0",
    "2024-01-01T00:00:00+08000",
    "2024-01-01T00:00:00+08::00",
    "2024-01-01T00:00:00+-0800",
    "2024-01-01T00:00:00 +0000",
    "+262144-01-01T00:00:00+0000",
    "-262145-12-31T00:00:00+0000",
    "-262144-01-01T00:00:00+0100",
    "+262143-12-31T23:59:59-0001",
    "+99999999999999999999999999-01-01T00:00:00+0000",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(util::parse_datetime(text), std::nullopt);
  }
}

TEST(ParseDatetime, RoundTripsFormattedInstants)
{
  // -62135596801 is one second before day -719162 (0001-01-01), so it checks year 0 formatting.
  // Every offset is a whole number of minutes, so the printed offset is the entire offset and
  // parsing must recover the exact instant.
  const std::int64_t instants[] = {first_second(), -62135596801, -1, 0, 1234567890, 1711846800, k_last_second};
  const std::int32_t offsets[] = {0, 8 * 3600, -5 * 3600, 5 * 3600 + 1800, -(9 * 3600 + 45 * 60)};
  for (const std::int64_t secs : instants) {
    for (const std::int32_t offset : offsets) {
      SCOPED_TRACE(testing::Message() << secs << " at " << offset);
      const auto text = util::format_datetime(secs, offset);
      // Nothing is checked when formatting fails, as for the first second with a westward offset
      // or the last second with an eastward one.
      if (text) {
        EXPECT_EQ(util::parse_datetime(*text), secs) << *text;
      }
    }
  }
}

TEST(UnixNow, IsAfterTheEpoch)
{
  const auto now = util::unix_now_secs();
  // Nothing is returned when clock_gettime fails or the clock reads before the epoch.
  ASSERT_TRUE(now.has_value());
  // Any machine that builds this runs its clock later than 2020.
  EXPECT_GT(*now, 1577836800);
}
