#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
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

// Days since 1970-01-01 of a date, and back.
std::int64_t days_from_civil(const CivilDate& date);
CivilDate civil_from_days(std::int64_t days);

// Weekday counted from Monday (0) to Sunday (6) of a day number.
unsigned weekday_from_monday(std::int64_t days);

// Floor division of Unix seconds into a day number and second of the day.
std::int64_t floor_days(std::int64_t unix_secs);

// The range of dates the daemon can format: from the first day of year
// -262144 to the last day of year 262143.
inline constexpr std::int64_t k_min_year = -262144;
inline constexpr std::int64_t k_max_year = 262143;
bool day_in_range(std::int64_t days);

// "%Y-%m-%d": years outside 0..9999 carry a sign and at least four digits
// ("+10000", "-0001").
std::string format_date(const CivilDate& date);

// The local time zone's offset from UTC in seconds at `unix_secs` (glibc
// localtime_r and tm_gmtoff; TZ or /etc/localtime). Nothing when the C
// library cannot convert that instant.
std::optional<std::int32_t> local_offset(std::int64_t unix_secs);

// `unix_secs` shifted by `offset_secs` and formatted "%Y-%m-%dT%H:%M:%S%z".
// Nothing when the UTC day or the shifted day lies outside the date range.
std::optional<std::string> format_datetime(std::int64_t unix_secs, std::int32_t offset_secs);

// `unix_secs` as local time, "%Y-%m-%dT%H:%M:%S%z". Nothing when the instant
// lies outside the date range ("No such local time" for the callers).
std::optional<std::string> local_datetime(std::int64_t unix_secs);

// Parses the "%Y-%m-%dT%H:%M:%S%z" form strictly (nothing left over) and
// returns the instant it stands for, in Unix seconds.
std::optional<std::int64_t> parse_datetime(std::string_view text);

// The wall clock (CLOCK_REALTIME) in whole seconds since the Unix epoch, or
// nothing when it is set before the epoch.
std::optional<std::int64_t> unix_now_secs();

} // namespace util
