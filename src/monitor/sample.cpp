#include "monitor/sample.hpp"

#include <array>

#include "monitor/procfs_fields.hpp"
#include "util/text.hpp"
#include "util/time.hpp"

namespace monitor {

namespace {

// The /proc/meminfo values a sample needs, in KiB.
struct MemInfo
{
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  std::uint64_t buffers = 0;
  std::uint64_t cached = 0;
  std::uint64_t sreclaimable = 0;
};

// Field 1 of a line (the kernel writes the value in KiB there; the unit
// after it is not looked at); 0 when the line has no field 1.
std::uint64_t line_value(std::string_view line)
{
  FieldCursor cursor{line};
  if (next_field(cursor).empty()) {
    return 0;
  }
  return parse_procfs_number(next_field(cursor));
}

// The value slot a line sets, or nothing. The key with its colon must stand
// at the start of the line, so "SwapCached:" never sets Cached.
std::uint64_t* meminfo_slot(MemInfo& info, std::string_view line)
{
  if (line.empty()) {
    return nullptr;
  }
  switch (line.front()) {
  case 'M':
    if (line.starts_with("MemTotal:")) {
      return &info.total;
    }
    if (line.starts_with("MemFree:")) {
      return &info.free;
    }
    return nullptr;
  case 'B':
    return line.starts_with("Buffers:") ? &info.buffers : nullptr;
  case 'C':
    return line.starts_with("Cached:") ? &info.cached : nullptr;
  case 'S':
    return line.starts_with("SReclaimable:") ? &info.sreclaimable : nullptr;
  default:
    return nullptr;
  }
}

// A later line with the same key replaces the earlier value.
MemInfo parse_meminfo(std::string_view text)
{
  MemInfo info;
  util::LineCursor lines{text};
  while (const auto line = util::next_line(lines)) {
    if (std::uint64_t* slot = meminfo_slot(info, *line)) {
      *slot = line_value(*line);
    }
  }
  return info;
}

struct CpuTimes
{
  std::uint64_t total = 0;
  std::uint64_t idle = 0;
};

// The first line of /proc/stat, whatever its label: the kernel writes the
// processor summary first. Fields 1 to 8 are user, nice, system, idle,
// iowait, irq, softirq and steal; guest and guest_nice are already part of
// user and nice and are not added again.
CpuTimes parse_cpu_times(std::string_view stat)
{
  FieldCursor cursor{stat.substr(0, stat.find('\n'))};
  std::array<std::string_view, 9> fields;
  std::size_t count = 0;
  while (count < fields.size()) {
    const std::string_view field = next_field(cursor);
    if (field.empty()) {
      break;
    }
    fields[count++] = field;
  }
  if (count < 5) {
    return {};
  }
  std::array<std::uint64_t, 8> values{};
  for (std::size_t i = 1; i < count; ++i) {
    values[i - 1] = parse_procfs_number(fields[i]);
  }
  CpuTimes times;
  for (const std::uint64_t value : values) {
    times.total += value;
  }
  times.idle = values[3] + values[4];
  return times;
}

} // namespace

Sample parse_sample(std::string_view meminfo, std::string_view stat, const std::optional<Sample>& previous,
                    std::uint64_t cache_mb, std::int64_t timestamp)
{
  const MemInfo mem = parse_meminfo(meminfo);
  Sample sample;
  sample.timestamp = timestamp;
  sample.mem_total = mem.total * 1024;
  sample.mem_used = (mem.total - mem.free - mem.buffers - mem.cached - mem.sreclaimable) * 1024 + cache_mb * 1048576;
  // Multiplying first keeps the exact 50.0 of 400/800 that dividing first
  // would round away.
  sample.mem_usage = sample.mem_total == 0
                       ? 0.0
                       : static_cast<double>(sample.mem_used) * 100.0 / static_cast<double>(sample.mem_total);

  const CpuTimes cpu = parse_cpu_times(stat);
  sample.cpu_total = cpu.total;
  sample.cpu_idle = cpu.idle;
  if (previous) {
    const std::uint64_t delta_total = cpu.total - previous->cpu_total;
    if (delta_total != 0) {
      const std::uint64_t busy = delta_total - (cpu.idle - previous->cpu_idle);
      sample.cpu_usage = static_cast<double>(busy) * 100.0 / static_cast<double>(delta_total);
    }
  }
  return sample;
}

SampleFiles sample_files(const platform::SystemPaths& paths)
{
  return SampleFiles{ProcfsFile(paths.proc_meminfo), ProcfsFile(paths.proc_stat)};
}

std::optional<Sample> sample_system(const std::optional<Sample>& previous, const config::MonitorConfig& config,
                                    SampleFiles& files)
{
  const auto meminfo = files.meminfo.read_text();
  if (!meminfo) {
    return std::nullopt;
  }
  const auto stat = files.stat.read_text();
  if (!stat) {
    return std::nullopt;
  }
  const auto now = util::unix_now_secs();
  if (!now) {
    return std::nullopt;
  }
  return parse_sample(*meminfo, *stat, previous, config.cache_mb, *now);
}

} // namespace monitor
