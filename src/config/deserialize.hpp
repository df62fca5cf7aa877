#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include <toml++/toml.h>

#include "config/config.hpp"
#include "config/config_error.hpp"
#include "config/convert.hpp"

namespace config {

// The keys of the top-level table that fill a Config.
enum class ConfigField {
  log_root_path,
  reporters,
  pstore_backend,
  kernel_module_configs,
  moniter_config,
};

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
std::optional<ConfigField> config_field_from_key(std::string_view key);
std::optional<MonitorConfigField> monitor_config_field_from_key(std::string_view key);

// Builds a Config from a document's top-level table. Keys are taken in
// document order and the first value that does not fit ends the build with
// its error; absent keys take the built-in values.
BuildResult<Config> deserialize_config(const toml::table& table);

// Builds a MonitorConfig from the value of `moniter_config`: a table (its
// required keys checked after all entries), an array of the settings in
// field order (ten or eleven elements), or a date-time (always the
// missing-field error for `cpu_total_threshold`). Any other kind is the
// invalid-type error expecting "struct MonitorConfig".
BuildResult<MonitorConfig> deserialize_monitor_config(const toml::node& value);

// Parses `text` as TOML and builds a Config from it. The error holds the
// parser's message (empty key path) for a syntax error or text that is not
// UTF-8, or the builder's message, key path and byte range; it always holds a
// copy of `text`.
std::expected<Config, ConfigError> toml_from_str_config(std::string_view text);

} // namespace config
