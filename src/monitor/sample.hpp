#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/config.hpp"
#include "monitor/procfs_file.hpp"
#include "platform/system_paths.hpp"

namespace monitor {

// One sample of the whole machine. Integer arithmetic on these fields wraps
// modulo 2^64, as the kernel's counters do.
struct Sample
{
  std::int64_t timestamp = 0;   // wall clock when taken, whole seconds since the epoch
  std::uint64_t mem_total = 0;  // bytes (MemTotal)
  std::uint64_t mem_used = 0;   // bytes, including the configured cache allowance
  double mem_usage = 0.0;       // percent of mem_total
  std::uint64_t cpu_total = 0;  // clock ticks of all processor counters
  std::uint64_t cpu_idle = 0;   // clock ticks idle plus iowait
  double cpu_usage = 0.0;       // busy percent since the previous sample

  bool operator==(const Sample&) const = default;
};

// The sample described by the /proc/meminfo text `meminfo` and the
// /proc/stat text `stat` (both valid UTF-8), taken at `timestamp`. Missing
// keys, short lines and numbers that do not parse count as 0. `cpu_usage`
// is measured against `previous` and is 0.0 without one. `cache_mb` MiB are
// added to the used memory.
Sample parse_sample(std::string_view meminfo, std::string_view stat, const std::optional<Sample>& previous,
                    std::uint64_t cache_mb, std::int64_t timestamp);

// The two procfs files a sample is made of, kept open between samples.
struct SampleFiles
{
  ProcfsFile meminfo;
  ProcfsFile stat;
};

// Opens nothing yet: each file is opened on its first read.
SampleFiles sample_files(const platform::SystemPaths& paths);

// Samples the machine from `files`, using `config.cache_mb`. Nothing when
// /proc/meminfo or /proc/stat cannot be read or is not valid UTF-8 (the
// reading stops at the first failure), or when the wall clock is before the
// Unix epoch.
std::optional<Sample> sample_system(const std::optional<Sample>& previous, const config::MonitorConfig& config,
                                    SampleFiles& files);

} // namespace monitor
