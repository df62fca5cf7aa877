#include "util/time.hpp"

#include <time.h>

#include <climits>
#include <mutex>

#include <fmt/format.h>

#include "util/fatal.hpp"
#include "util/text.hpp"

namespace util {

namespace {

constexpr std::int64_t k_secs_per_day = 86400;
constexpr std::int64_t k_days_per_era = 146097; // 400 Gregorian years
// Day number of 0000-03-01, the start of the era-based computation below.
constexpr std::int64_t k_epoch_shift = 719468;

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Computed from the remainder, not as a - floor_div(a, b) * b, whose product
// overflows for a near the bottom of the 64-bit range.
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b)
{
  const std::int64_t r = a % b;
  return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
}

constexpr bool is_leap_year(std::int64_t year)
{
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr unsigned days_in_month(std::int64_t year, unsigned month)
{
  constexpr unsigned k_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) {
    return 29;
  }
  return k_lengths[month - 1];
}

// Years that glibc's localtime_r can still put into struct tm (tm_year is an
// int counted from 1900), with a margin for the zone's offset.
constexpr std::int64_t k_localtime_year_limit = static_cast<std::int64_t>(INT_MAX) - 2000;

// Text cursor for the strict date-time parser.
struct Cursor
{
  std::string_view text;
  std::size_t pos = 0;

  bool at_end() const { return pos == text.size(); }

  bool eat(char c)
  {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  bool digit_at(std::size_t i) const { return i < text.size() && is_ascii_digit(text[i]); }

  // Exactly `count` ASCII digits.
  std::optional<unsigned> fixed_digits(std::size_t count)
  {
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!digit_at(pos + i)) {
        return std::nullopt;
      }
      value = value * 10 + static_cast<unsigned>(text[pos + i] - '0');
    }
    pos += count;
    return value;
  }
};

// "YYYY" or a sign followed by four or more digits, as format_date writes
// years. Larger magnitudes than the date range are rejected while reading, so
// any number of leading zeros is fine and no overflow can happen.
std::optional<std::int64_t> parse_year(Cursor& cur)
{
  const bool negative = cur.eat('-');
  const bool has_sign = negative || cur.eat('+');
  std::size_t digits = 0;
  std::int64_t value = 0;
  while (cur.digit_at(cur.pos)) {
    value = value * 10 + (cur.text[cur.pos] - '0');
    if (value > -k_min_year) {
      return std::nullopt;
    }
    ++cur.pos;
    ++digits;
  }
  if (has_sign ? digits < 4 : digits != 4) {
    return std::nullopt;
  }
  const std::int64_t year = negative ? -value : value;
  if (year < k_min_year || year > k_max_year) {
    return std::nullopt;
  }
  return year;
}

// "+hhmm", "-hhmm", "+hh:mm" or "-hh:mm", hours 00..23 and minutes 00..59.
std::optional<std::int32_t> parse_offset(Cursor& cur)
{
  int sign = 0;
  if (cur.eat('+')) {
    sign = 1;
  } else if (cur.eat('-')) {
    sign = -1;
  } else {
    return std::nullopt;
  }
  const auto hours = cur.fixed_digits(2);
  if (!hours || *hours > 23) {
    return std::nullopt;
  }
  cur.eat(':');
  const auto minutes = cur.fixed_digits(2);
  if (!minutes || *minutes > 59) {
    return std::nullopt;
  }
  return sign * static_cast<std::int32_t>(*hours * 3600 + *minutes * 60);
}

} // namespace

std::int64_t days_from_civil(const CivilDate& date)
{
  // Counts from 0000-03-01 so that the leap day ends each 400-year era.
  const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * k_days_per_era + day_of_era - k_epoch_shift;
}

CivilDate civil_from_days(std::int64_t days)
{
  // Splitting off whole eras before shifting to the 0000-03-01 origin keeps
  // every intermediate value in range for any 64-bit day number.
  std::int64_t era = floor_div(days, k_days_per_era);
  std::int64_t day_of_era = floor_mod(days, k_days_per_era) + k_epoch_shift;
  era += day_of_era / k_days_per_era;
  day_of_era %= k_days_per_era;

  const std::int64_t year_of_era =
    (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{year, month, day};
}

unsigned weekday_from_monday(std::int64_t days)
{
  // Day 0, 1970-01-01, was a Thursday.
  return static_cast<unsigned>(floor_mod(floor_mod(days, 7) + 3, 7));
}

std::int64_t floor_days(std::int64_t unix_secs)
{
  return floor_div(unix_secs, k_secs_per_day);
}

bool day_in_range(std::int64_t days)
{
  static const std::int64_t k_first = days_from_civil({k_min_year, 1, 1});
  static const std::int64_t k_last = days_from_civil({k_max_year, 12, 31});
  return days >= k_first && days <= k_last;
}

std::string format_date(const CivilDate& date)
{
  if (date.year >= 0 && date.year <= 9999) {
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
  }
  // The width counts the sign: "+10000", "-0001".
  return fmt::format("{:+05}-{:02}-{:02}", date.year, date.month, date.day);
}

std::optional<std::int32_t> local_offset(std::int64_t unix_secs)
{
  // localtime_r is not required to read TZ itself; glibc's only does so on the
  // first call. tzset once makes the zone explicit. (Tests that change TZ call
  // tzset themselves.)
  static std::once_flag tz_loaded;
  std::call_once(tz_loaded, [] { tzset(); });

  // time_t is 64 bits, but localtime_r fails with EOVERFLOW once the year no
  // longer fits in tm_year. Such instants lie far outside the date range, so
  // nothing formats them anyway; they take the offset at the edge of what the
  // C library converts (the zone's last rule), so that the answer here does not
  // depend on where the range check happens.
  static const std::int64_t k_latest = days_from_civil({k_localtime_year_limit, 1, 1}) * k_secs_per_day;
  static const std::int64_t k_earliest = days_from_civil({-k_localtime_year_limit, 1, 1}) * k_secs_per_day;
  const std::int64_t clamped = unix_secs > k_latest ? k_latest : (unix_secs < k_earliest ? k_earliest : unix_secs);

  const auto t = static_cast<time_t>(clamped);
  struct tm local = {};
  if (localtime_r(&t, &local) == nullptr) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

std::optional<std::string> format_datetime(std::int64_t unix_secs, std::int32_t offset_secs)
{
  if (!day_in_range(floor_days(unix_secs))) {
    return std::nullopt;
  }
  const std::int64_t local_secs = unix_secs + offset_secs;
  const std::int64_t days = floor_days(local_secs);
  if (!day_in_range(days)) {
    return std::nullopt;
  }
  const std::int64_t sec_of_day = local_secs - days * k_secs_per_day;

  // Like strftime's %z: the sign of the whole offset, then hours and minutes
  // of its magnitude; seconds of an offset that is not a whole minute (local
  // mean time before zones were standardised) are dropped from the text but
  // still shift the time of day.
  const char sign = offset_secs < 0 ? '-' : '+';
  const std::int64_t offset_minutes = (offset_secs < 0 ? -static_cast<std::int64_t>(offset_secs) : offset_secs) / 60;

  return fmt::format("{}T{:02}:{:02}:{:02}{}{:02}{:02}",
                     format_date(civil_from_days(days)),
                     sec_of_day / 3600,
                     sec_of_day / 60 % 60,
                     sec_of_day % 60,
                     sign,
                     offset_minutes / 60,
                     offset_minutes % 60);
}

std::optional<std::string> local_datetime(std::int64_t unix_secs)
{
  if (!day_in_range(floor_days(unix_secs))) {
    return std::nullopt;
  }
  const auto offset = local_offset(unix_secs);
  if (!offset) {
    return std::nullopt;
  }
  return format_datetime(unix_secs, *offset);
}

std::string local_datetime_or_fatal(std::int64_t unix_secs)
{
  auto text = local_datetime(unix_secs);
  if (!text) {
    fatal(std::string(k_no_such_local_time));
  }
  return std::move(*text);
}

std::optional<std::int64_t> parse_datetime(std::string_view text)
{
  Cursor cur{text};
  const auto year = parse_year(cur);
  if (!year || !cur.eat('-')) {
    return std::nullopt;
  }
  const auto month = cur.fixed_digits(2);
  if (!month || *month < 1 || *month > 12 || !cur.eat('-')) {
    return std::nullopt;
  }
  const auto day = cur.fixed_digits(2);
  if (!day || *day < 1 || *day > days_in_month(*year, *month) || !cur.eat('T')) {
    return std::nullopt;
  }
  const auto hour = cur.fixed_digits(2);
  if (!hour || *hour > 23 || !cur.eat(':')) {
    return std::nullopt;
  }
  const auto minute = cur.fixed_digits(2);
  if (!minute || *minute > 59 || !cur.eat(':')) {
    return std::nullopt;
  }
  const auto second = cur.fixed_digits(2);
  if (!second || *second > 59) {
    return std::nullopt;
  }
  const auto offset = parse_offset(cur);
  if (!offset || !cur.at_end()) {
    return std::nullopt;
  }

  const std::int64_t local_secs =
    days_from_civil({*year, *month, *day}) * k_secs_per_day + *hour * 3600 + *minute * 60 + *second;
  const std::int64_t instant = local_secs - *offset;
  // Accept exactly what format_datetime can produce: the instant's own UTC day
  // must lie in the range as well.
  if (!day_in_range(floor_days(instant))) {
    return std::nullopt;
  }
  return instant;
}

std::optional<std::int64_t> unix_now_secs()
{
  struct timespec now = {};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(now.tv_sec);
}

} // namespace util
