#include "monitor/top_processes.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <numeric>

#include "monitor/clock.hpp"
#include "monitor/proc_pid_stat.hpp"
#include "util/text.hpp"

namespace monitor {

namespace {

// A process of the first snapshot with the clock ticks it had used. The
// start time tells it from a later process that gets the same pid.
struct FirstReading
{
  std::uint32_t pid;
  std::uint64_t starttime;
  std::uint64_t ticks;
};

// Room for "<pid>/stat": ten digits at most, "/stat" and the NUL.
using StatFileName = std::array<char, 16>;

// The stat file of `pid` relative to the proc directory, "<pid>/stat", built
// in `name` without an allocation.
const char* stat_file_name(std::uint32_t pid, StatFileName& name)
{
  char* end = std::to_chars(name.data(), name.data() + 10, pid).ptr;
  std::copy_n("/stat", 6, end);
  return name.data();
}

// Every process of the listing `dir` whose stat file reads and parses.
std::vector<FirstReading> first_snapshot(DIR* dir, ProcStatBuffer& buffer)
{
  const int proc_fd = ::dirfd(dir);
  StatFileName stat_name;
  std::vector<FirstReading> readings;
  for (;;) {
    // A listing error ends the listing like its end: what was read stands.
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      return readings;
    }
    const std::string_view name = entry->d_name;
    const auto pid = pid_from_name(name);
    if (!pid) {
      continue;
    }
    if (const auto fields = read_proc_pid_stat_at(proc_fd, stat_file_name(*pid, stat_name), buffer)) {
      readings.push_back(FirstReading{*pid, fields->starttime, fields->utime + fields->stime});
    }
  }
}

// The percent of one processor that one clock tick stands for over
// `elapsed_nanos`.
double cpu_percent_per_tick(std::uint64_t elapsed_nanos)
{
  const auto hz = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
  return 100.0 / (static_cast<double>(hz) * (static_cast<double>(elapsed_nanos) / 1e9));
}

// `rss_pages` resident pages in percent of `mem_total` bytes; 0 without a
// total.
double mem_percent(std::uint64_t rss_pages, std::uint64_t page_size, std::uint64_t mem_total)
{
  if (mem_total == 0) {
    return 0.0;
  }
  return static_cast<double>(rss_pages * page_size) * 100.0 / static_cast<double>(mem_total);
}

// A process read in both snapshots; its name lives in the snapshot's arena
// so that two thousand processes cost no allocation each.
struct SecondReading
{
  std::uint32_t pid;
  std::size_t name_offset;
  std::size_t name_length;
  double cpu_percent;
  double mem_percent;
};

// The processes of the first snapshot that still read and parse, with the
// percentages of each in `cpu_values` and `mem_values` at its position.
struct SecondSnapshot
{
  std::vector<SecondReading> readings;
  std::string names;
  std::vector<double> cpu_values;
  std::vector<double> mem_values;
};

// Reads the processes of `first` again, relative to `proc_fd`, and measures
// each that still has its pid and start time: processor use as ticks since
// the first snapshot times `percent_per_tick`, memory against `mem_total`.
SecondSnapshot second_snapshot(int proc_fd, std::span<const FirstReading> first, double percent_per_tick,
                               std::uint64_t mem_total, ProcStatBuffer& buffer)
{
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  StatFileName stat_name;
  SecondSnapshot second;
  second.readings.reserve(first.size());
  second.cpu_values.reserve(first.size());
  second.mem_values.reserve(first.size());
  for (const FirstReading& reading : first) {
    const auto fields = read_proc_pid_stat_at(proc_fd, stat_file_name(reading.pid, stat_name), buffer);
    // A pid with another start time went to a new process after the old one
    // exited; the new one started after the first snapshot and is left out.
    if (!fields || fields->starttime != reading.starttime) {
      continue;
    }
    const std::uint64_t ticks = fields->utime + fields->stime;
    const double cpu_percent = static_cast<double>(ticks - reading.ticks) * percent_per_tick;
    const double memory_percent = mem_percent(fields->rss, page, mem_total);
    second.readings.push_back(
      SecondReading{reading.pid, second.names.size(), fields->comm.size(), cpu_percent, memory_percent});
    second.names.append(fields->comm);
    second.cpu_values.push_back(cpu_percent);
    second.mem_values.push_back(memory_percent);
  }
  return second;
}

// The `top_number` processes of `second` highest in `values`.
std::vector<ProcInfo> top_list(const SecondSnapshot& second, std::span<const double> values, std::size_t top_number)
{
  const std::vector<std::size_t> order = rank_highest_first(values);
  const std::size_t count = std::min(top_number, order.size());
  std::vector<ProcInfo> list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const SecondReading& r = second.readings[order[i]];
    list.push_back(ProcInfo{r.pid, second.names.substr(r.name_offset, r.name_length), r.cpu_percent, r.mem_percent});
  }
  return list;
}

} // namespace

std::optional<std::uint32_t> pid_from_name(std::string_view name)
{
  if (name.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : name) {
    if (!util::is_ascii_digit(c)) {
      return std::nullopt;
    }
    if (value <= 0xFFFFFFFF) {
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return value <= 0xFFFFFFFF ? static_cast<std::uint32_t>(value) : 0;
}

std::vector<std::size_t> rank_highest_first(std::span<const double> values)
{
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // `>` is a strict weak ordering only among numbers, so each run between
  // NaNs is sorted on its own. That is exactly what a stable insertion sort
  // under "NaN equals everything" gives: nothing moves past a NaN.
  const auto is_nan = [&](std::size_t i) { return std::isnan(values[i]); };
  const auto higher = [&](std::size_t a, std::size_t b) { return values[a] > values[b]; };
  auto run_begin = order.begin();
  for (;;) {
    const auto run_end = std::find_if(run_begin, order.end(), is_nan);
    std::stable_sort(run_begin, run_end, higher);
    if (run_end == order.end()) {
      return order;
    }
    run_begin = run_end + 1;
  }
}

TopProcesses top_processes(const Sample& sample, std::size_t top_number, std::uint64_t top_interval_ms,
                           const platform::SystemPaths& paths)
{
  const timespec start = monotonic_now();
  // The listing stays open until both snapshots are done: its descriptor
  // serves as the base of every openat, which spares the kernel a walk of
  // the proc path for each of the thousands of stat files.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(paths.proc.c_str()), ::closedir);
  if (!dir) {
    return {};
  }
  ProcStatBuffer buffer;
  const std::vector<FirstReading> first = first_snapshot(dir.get(), buffer);
  if (top_interval_ms != 0) {
    sleep_until(add_nanos(monotonic_now(), millis_to_nanos(top_interval_ms)));
  }
  // The measured time includes the first snapshot: it is what separates the
  // two readings of its first processes.
  const std::uint64_t elapsed = nanos_between(start, monotonic_now());
  if (first.empty()) {
    return {};
  }
  const SecondSnapshot second =
    second_snapshot(::dirfd(dir.get()), first, cpu_percent_per_tick(elapsed), sample.mem_total, buffer);

  TopProcesses top;
  top.by_cpu = top_list(second, second.cpu_values, top_number);
  top.by_mem = top_list(second, second.mem_values, top_number);
  return top;
}

} // namespace monitor
