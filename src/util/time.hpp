#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <string_view>

namespace util {

// Calendar arithmetic on the proleptic Gregorian calendar with 64-bit years,
// independent of the C library's time_t range.
struct CivilDate
{
  std::int64_t year = 1970;
  unsigned month = 1; // 1..12
  unsigned day = 1;   // 1..31
};

// Days since 1970-01-01 of a valid date (negative before it). Years of any
// magnitude whose day number fits in 64 bits are handled.
std::int64_t days_from_civil(const CivilDate& date);
// The date of a day number; the inverse of days_from_civil for every 64-bit
// day number.
CivilDate civil_from_days(std::int64_t days);

// Weekday counted from Monday (0) to Sunday (6) of a day number; day 0,
// 1970-01-01, is a Thursday (3), and day -1 a Wednesday (2).
unsigned weekday_from_monday(std::int64_t days);

// The day number of Unix seconds, by floor division by 86400, so that -1 is
// the last second of day -1. The second of the day is then
// unix_secs - floor_days(unix_secs) * 86400, never negative.
std::int64_t floor_days(std::int64_t unix_secs);

// The range of dates the daemon can format: from the first day of year
// -262144 to the last day of year 262143. 8210298412799 is the last second
// of that range in Unix seconds.
inline constexpr std::int64_t k_min_year = -262144;
inline constexpr std::int64_t k_max_year = 262143;
// Whether the day number lies in that range.
bool day_in_range(std::int64_t days);

// "%Y-%m-%d": years 0..9999 as four digits, other years with a sign and at
// least four digits ("+10000", "-0001", "-262144").
std::string format_date(const CivilDate& date);

// The local time zone's offset from UTC in seconds at `unix_secs` (glibc
// localtime_r and tm_gmtoff; TZ or /etc/localtime, loaded once). Instants so
// far away that localtime_r cannot hold their year (about two billion years)
// get the offset at the edge of what it converts, the zone's last rule.
// Nothing only when the C library fails even there.
std::optional<std::int32_t> local_offset(std::int64_t unix_secs);

// `unix_secs` shifted by `offset_secs` and formatted "%Y-%m-%dT%H:%M:%S%z",
// the offset as a sign and four digits (+0800, -0500, +0000). Like strftime,
// the text of the offset drops the seconds of an offset that is not a whole
// number of minutes, while the time of day is shifted by the whole offset.
// Nothing when the UTC day or the shifted day lies outside the date range.
std::optional<std::string> format_datetime(std::int64_t unix_secs, std::int32_t offset_secs);

// `unix_secs` as local time, "%Y-%m-%dT%H:%M:%S%z". Nothing when the instant
// lies outside the date range.
std::optional<std::string> local_datetime(std::int64_t unix_secs);

// The fatal error of a time outside the date range.
inline constexpr std::string_view k_no_such_local_time = "No such local time";

// local_datetime, or the fatal error "No such local time" when the instant
// lies outside the date range.
std::string local_datetime_or_fatal(std::int64_t unix_secs);

// Parses the "%Y-%m-%dT%H:%M:%S%z" form strictly and returns the instant it
// stands for, in Unix seconds (the offset applied). The year is four digits,
// or a sign and four or more digits; month, day, hour, minute and second are
// two digits each and must name a real time (second 0..59); the offset is
// "+hhmm" or "-hhmm" (hours 00..23), and "+hh:mm" is accepted as well.
// Nothing for any other text, white space around it included, and when the
// date or the instant's UTC day lies outside the date range (the same test
// as format_datetime's).
std::optional<std::int64_t> parse_datetime(std::string_view text);

// The wall clock (CLOCK_REALTIME) in whole seconds since the Unix epoch, or
// nothing when it is set before the epoch.
std::optional<std::int64_t> unix_now_secs();

} // namespace util
