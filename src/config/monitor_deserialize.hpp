#pragma once

#include <optional>
#include <string_view>

#include <toml++/toml.h>

#include "config/config.hpp"
#include "config/convert.hpp"

namespace config {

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

// The field that `key` names, compared byte for byte and case-sensitively,
// or nothing for a key the record does not have (such keys are skipped).
std::optional<MonitorConfigField> monitor_config_field_from_key(std::string_view key);

// Builds a MonitorConfig from the value of `moniter_config`: a table (its
// required keys checked after all entries), an array of the settings in
// field order (ten or eleven elements), or a date-time (always the
// missing-field error for `cpu_total_threshold`). Any other kind is the
// invalid-type error expecting "struct MonitorConfig".
BuildResult<MonitorConfig> deserialize_monitor_config(const toml::node& value);

} // namespace config
