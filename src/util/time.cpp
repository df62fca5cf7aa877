// Placeholder implementations; replaced by the real calendar helpers.
#include "util/time.hpp"

#include <stdexcept>

namespace util {

#define VKT_TODO throw std::logic_error("not implemented")
std::int64_t days_from_civil(const CivilDate&) { VKT_TODO; }
CivilDate civil_from_days(std::int64_t) { VKT_TODO; }
unsigned weekday_from_monday(std::int64_t) { VKT_TODO; }
std::int64_t floor_days(std::int64_t) { VKT_TODO; }
bool day_in_range(std::int64_t) { VKT_TODO; }
std::string format_date(const CivilDate&) { VKT_TODO; }
std::optional<std::int32_t> local_offset(std::int64_t) { VKT_TODO; }
std::optional<std::string> format_datetime(std::int64_t, std::int32_t) { VKT_TODO; }
std::optional<std::string> local_datetime(std::int64_t) { VKT_TODO; }
std::optional<std::int64_t> parse_datetime(std::string_view) { VKT_TODO; }
std::optional<std::int64_t> unix_now_secs() { VKT_TODO; }

} // namespace util
