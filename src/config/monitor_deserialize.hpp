#pragma once

#include <toml++/toml.h>

#include "config/config.hpp"
#include "config/convert.hpp"

namespace config {

// Builds a MonitorConfig from the value of `moniter_config`: a table (its
// required keys checked after all entries), an array of the settings in
// field order (ten or eleven elements), or a date-time (always the
// missing-field error for `cpu_total_threshold`). Any other kind is the
// invalid-type error expecting "struct MonitorConfig".
BuildResult<MonitorConfig> deserialize_monitor_config(const toml::node& value);

} // namespace config
