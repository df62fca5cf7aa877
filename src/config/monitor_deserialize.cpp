#include "config/monitor_deserialize.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace config {

namespace {

// The keys of a MonitorConfig, in field order (the order of the array form
// and of the missing-field checks).
enum class MonitorConfigField {
  cpu_total_threshold,
  memory_threshold,
  log_interval_seconds,
  log_format,
  log_directory,
  archive_weeks,
  top_interval_ms,
  top_number,
  monitoring_interval_ms,
  cache_mb,
  pressure_log_steps,
};

constexpr std::string_view k_expecting = "struct MonitorConfig";
constexpr std::string_view k_expecting_elements = "struct MonitorConfig with 11 elements";

// Indexed by MonitorConfigField.
constexpr std::array<std::string_view, 11> k_field_names{
  "cpu_total_threshold",
  "memory_threshold",
  "log_interval_seconds",
  "log_format",
  "log_directory",
  "archive_weeks",
  "top_interval_ms",
  "top_number",
  "monitoring_interval_ms",
  "cache_mb",
  "pressure_log_steps",
};

// The required fields: all but the last.
constexpr std::size_t k_required_fields = 10;

// One settings record under construction; a field is set once its value has
// been converted.
struct PartialMonitorConfig
{
  MonitorConfig record;
  std::array<bool, k_field_names.size()> set{};
};

BuildResult<void> convert_field(MonitorConfig& r, MonitorConfigField field, const toml::node& value)
{
  switch (field) {
  case MonitorConfigField::cpu_total_threshold:
    return assign_result(r.cpu_total_threshold, to_f64(value));
  case MonitorConfigField::memory_threshold:
    return assign_result(r.memory_threshold, to_f64(value));
  case MonitorConfigField::log_interval_seconds:
    return assign_result(r.log_interval_seconds, to_u64(value, "u64"));
  case MonitorConfigField::log_format:
    return assign_result(r.log_format, to_text(value));
  case MonitorConfigField::log_directory:
    return assign_result(r.log_directory, to_text(value));
  case MonitorConfigField::archive_weeks:
    return assign_result(r.archive_weeks, to_i32(value));
  case MonitorConfigField::top_interval_ms:
    return assign_result(r.top_interval_ms, to_u64(value, "u64"));
  case MonitorConfigField::top_number:
    return assign_result(r.top_number, to_u64(value, "usize"));
  case MonitorConfigField::monitoring_interval_ms:
    return assign_result(r.monitoring_interval_ms, to_u64(value, "u64"));
  case MonitorConfigField::cache_mb:
    return assign_result(r.cache_mb, to_u64(value, "u64"));
  case MonitorConfigField::pressure_log_steps:
    return assign_result(r.pressure_log_steps, to_u32_list(value));
  }
  return {};
}

BuildResult<void> set_field(PartialMonitorConfig& partial, MonitorConfigField field, const toml::node& value)
{
  auto result = convert_field(partial.record, field, value);
  if (result) {
    partial.set[static_cast<std::size_t>(field)] = true;
  }
  return result;
}

BuildResult<MonitorConfig> finish(PartialMonitorConfig partial)
{
  for (std::size_t i = 0; i < k_required_fields; ++i) {
    if (!partial.set[i]) {
      return std::unexpected(missing_field(k_field_names[i]));
    }
  }
  if (!partial.set[static_cast<std::size_t>(MonitorConfigField::pressure_log_steps)]) {
    partial.record.pressure_log_steps = default_pressure_log_steps();
  }
  return std::move(partial.record);
}

BuildResult<MonitorConfig> from_table(const toml::table& table)
{
  PartialMonitorConfig partial;
  auto set = [&](MonitorConfigField field, const toml::node& value) { return set_field(partial, field, value); };
  if (auto filled = set_named_fields<MonitorConfigField>(table, k_field_names, set); !filled) {
    return std::unexpected(std::move(filled.error()));
  }
  return finish(std::move(partial));
}

BuildResult<MonitorConfig> from_array(const toml::array& array)
{
  PartialMonitorConfig partial;
  const std::size_t used = std::min(array.size(), k_field_names.size());
  for (std::size_t i = 0; i < used; ++i) {
    const toml::node& element = *array.get(i);
    if (auto result = set_field(partial, static_cast<MonitorConfigField>(i), element); !result) {
      return std::unexpected(in_element(std::move(result.error()), element));
    }
  }
  // A short array is refused only after its elements were converted, so a
  // wrong element is reported before the length.
  if (array.size() < k_required_fields) {
    return std::unexpected(invalid_length(array.size(), k_expecting_elements));
  }
  return finish(std::move(partial));
}

} // namespace

BuildResult<MonitorConfig> deserialize_monitor_config(const toml::node& value)
{
  if (const auto* table = value.as_table()) {
    return from_table(*table);
  }
  if (const auto* array = value.as_array()) {
    // An array of tables lands here as well; its first element, a table,
    // then fails as the first threshold.
    return from_array(*array);
  }
  if (value.is_date() || value.is_time() || value.is_date_time()) {
    // A date-time is offered as a table of one entry whose key is no field
    // name, so the first required field is missing.
    return std::unexpected(missing_field(k_field_names[0]));
  }
  return std::unexpected(invalid_type(value, k_expecting));
}

} // namespace config
