#include "config/monitor_deserialize.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace config {

namespace {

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

BuildResult<void> set_field(PartialMonitorConfig& partial, MonitorConfigField field, const toml::node& value)
{
  auto assign = [&](auto& target, auto result) -> BuildResult<void> {
    if (!result) {
      return std::unexpected(std::move(result.error()));
    }
    target = std::move(*result);
    partial.set[static_cast<std::size_t>(field)] = true;
    return {};
  };
  MonitorConfig& r = partial.record;
  switch (field) {
  case MonitorConfigField::cpu_total_threshold:
    return assign(r.cpu_total_threshold, to_f64(value));
  case MonitorConfigField::memory_threshold:
    return assign(r.memory_threshold, to_f64(value));
  case MonitorConfigField::log_interval_seconds:
    return assign(r.log_interval_seconds, to_u64(value, "u64"));
  case MonitorConfigField::log_format:
    return assign(r.log_format, to_text(value));
  case MonitorConfigField::log_directory:
    return assign(r.log_directory, to_text(value));
  case MonitorConfigField::archive_weeks:
    return assign(r.archive_weeks, to_i32(value));
  case MonitorConfigField::top_interval_ms:
    return assign(r.top_interval_ms, to_u64(value, "u64"));
  case MonitorConfigField::top_number:
    return assign(r.top_number, to_u64(value, "usize"));
  case MonitorConfigField::monitoring_interval_ms:
    return assign(r.monitoring_interval_ms, to_u64(value, "u64"));
  case MonitorConfigField::cache_mb:
    return assign(r.cache_mb, to_u64(value, "u64"));
  case MonitorConfigField::pressure_log_steps:
    return assign(r.pressure_log_steps, to_u32_list(value));
  }
  return {};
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
  for (const auto& [key, value] : entries_in_document_order(table)) {
    const auto field = monitor_config_field_from_key(key->str());
    if (!field) {
      continue;
    }
    if (auto result = set_field(partial, *field, *value); !result) {
      return std::unexpected(in_entry(std::move(result.error()), *key, *value));
    }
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

std::optional<MonitorConfigField> monitor_config_field_from_key(std::string_view key)
{
  for (std::size_t i = 0; i < k_field_names.size(); ++i) {
    if (k_field_names[i] == key) {
      return static_cast<MonitorConfigField>(i);
    }
  }
  return std::nullopt;
}

BuildResult<MonitorConfig> deserialize_monitor_config(const toml::node& value)
{
  switch (value.type()) {
  case toml::node_type::table:
    return from_table(*value.as_table());
  case toml::node_type::array:
    // An array of tables lands here as well; its first element, a table,
    // then fails as the first threshold.
    return from_array(*value.as_array());
  case toml::node_type::date:
  case toml::node_type::time:
  case toml::node_type::date_time:
    // A date-time is offered as a table of one entry whose key is no field
    // name, so the first required field is missing.
    return std::unexpected(missing_field(k_field_names[0]));
  case toml::node_type::string:
  case toml::node_type::integer:
  case toml::node_type::floating_point:
  case toml::node_type::boolean:
  case toml::node_type::none:
    break;
  }
  return std::unexpected(invalid_type(value, k_expecting));
}

} // namespace config
