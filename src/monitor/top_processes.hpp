#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/sample.hpp"
#include "platform/system_paths.hpp"

namespace monitor {

// One process of a top list.
struct ProcInfo
{
  std::uint32_t pid = 0;
  std::string name;          // command name at the second snapshot
  double cpu_percent = 0.0;  // percent of one processor between the snapshots
  double mem_percent = 0.0;  // resident memory in percent of the sample's mem_total

  bool operator==(const ProcInfo&) const = default;
};

// The busiest processes, highest first, each list at most top_number long.
struct TopProcesses
{
  std::vector<ProcInfo> by_cpu;
  std::vector<ProcInfo> by_mem;
};

// The positions of `values` ranked highest first by a stable sort in which
// a NaN compares equal to every value: a NaN keeps its position, nothing is
// moved past it, and the runs between NaNs are ranked on their own.
std::vector<std::size_t> rank_highest_first(std::span<const double> values);

// The process id a directory name under /proc stands for: all ASCII digits,
// at least one (leading zeros allowed). Nothing for any other name. A value
// beyond 32 bits gives pid 0, whose stat file the scan will not find.
std::optional<std::uint32_t> pid_from_name(std::string_view name);

// Takes two snapshots of every process under `paths.proc`, `top_interval_ms`
// apart, and ranks the processes readable in both by processor use and by
// memory use (relative to `sample.mem_total`). A process is the same in both
// only when its pid and its start time match: a pid that went to a new
// process between the snapshots is left out. Never fails: an unlistable
// proc directory gives two empty lists at once, without the pause, and
// unreadable or vanished processes are left out. The pause is not shortened
// by signals.
TopProcesses top_processes(const Sample& sample, std::size_t top_number, std::uint64_t top_interval_ms,
                           const platform::SystemPaths& paths);

} // namespace monitor
