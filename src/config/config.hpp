#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// The resource monitor's settings (the `moniter_config` table).
struct MonitorConfig
{
  double cpu_total_threshold = 0.0;
  double memory_threshold = 0.0;
  std::uint64_t log_interval_seconds = 0;
  std::string log_format;
  std::string log_directory;
  std::int32_t archive_weeks = 0;
  std::uint64_t top_interval_ms = 0;
  std::uint64_t top_number = 0;
  std::uint64_t monitoring_interval_ms = 0;
  std::uint64_t cache_mb = 0;
  std::vector<std::uint32_t> pressure_log_steps;

  bool operator==(const MonitorConfig&) const = default;
};

// The default logging steps: 1, 3, 5, 10, 30, 120.
std::vector<std::uint32_t> default_pressure_log_steps();

// Module name -> parameter name -> value. Sorted, so that the dump and the
// parameter writes come out in the same order on every run.
using ModuleConfigs = std::map<std::string, std::map<std::string, std::string>>;

// The daemon's configuration.
struct Config
{
  std::string log_root_path = "/var/log/vell-kor";
  std::string reporters = "/usr/lib/vell-kor/vell-kor-tessard/reporters";
  std::string pstore_backend = "efi-pstore";
  ModuleConfigs kernel_module_configs;
  std::optional<MonitorConfig> moniter_config;

  bool operator==(const Config&) const = default;
};

inline constexpr std::string_view k_default_config_path = "/etc/vell-kor/vell-kor-tessard.toml";

} // namespace config
