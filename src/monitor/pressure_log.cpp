/*
 * Builds pressure records and appends them to the monitoring log. Each record is one pretty JSON
 * object appended to a file named after the boot time, inside a directory named for the
 * Monday-to-Sunday week of that boot. write_pressure_log first prunes week directories beyond the
 * archive count, then derives, creates and writes into the current one. Non-finite percentages
 * become null, and process lists keep the order they were given in.
 */
#include "monitor/pressure_log.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "monitor/pressure_steps.hpp"
#include "platform/boot_time.hpp"
#include "util/fatal.hpp"
#include "util/fs.hpp"
#include "util/text.hpp"
#include "util/time.hpp"

namespace monitor {

namespace {

util::JsonValue percent_json(double value)
{
  // NaN and infinity have no JSON number form, so they are written as null.
  return std::isfinite(value) ? util::JsonValue(value) : util::JsonValue(nullptr);
}

util::JsonValue process_json(const ProcInfo& info, const char* percent_key, double percent)
{
  util::JsonValue object = util::JsonValue::object();
  object["pid"] = info.pid;
  object["name"] = info.name;
  object[percent_key] = percent_json(percent);
  return object;
}

} // namespace

std::optional<std::string> week_directory_name(std::int64_t boot_secs)
{
  const std::int64_t day = util::floor_days(boot_secs);
  if (!util::day_in_range(day)) {
    return std::nullopt;
  }
  // Subtracting the offset from Monday: for a Wednesday, offset 2, monday is day − 2 and sunday is
  // day + 4.
  const std::int64_t monday = day - static_cast<std::int64_t>(util::weekday_from_monday(day));
  const std::int64_t sunday = monday + 6;
  // A day inside the range can still have its Monday or Sunday outside it near either edge, so
  // both ends are checked.
  if (!util::day_in_range(monday) || !util::day_in_range(sunday)) {
    return std::nullopt;
  }
  return util::format_date(util::civil_from_days(monday)) + "_to_" + util::format_date(util::civil_from_days(sunday));
}

std::string_view pressure_type_name(std::int32_t flag)
{
  // The cases are the two single flags and their bitwise OR, so "both" is reachable only when the
  // two constants are distinct bits.
  switch (flag) {
  case 0:
    return "none";
  case k_memory_pressure:
    return "memory";
  case k_cpu_pressure:
    return "cpu";
  case k_memory_pressure | k_cpu_pressure:
    return "both";
  default:
    return "unknown";
  }
}

util::JsonValue top_cpu_process_json(const ProcInfo& info)
{
  return process_json(info, "cpu_percent", info.cpu_percent);
}

util::JsonValue top_mem_process_json(const ProcInfo& info)
{
  return process_json(info, "mem_percent", info.mem_percent);
}

util::JsonValue pressure_record(const Sample& sample, std::span<const ProcInfo> by_cpu,
                                std::span<const ProcInfo> by_mem, std::int32_t flag, std::int32_t count)
{
  const std::string timestamp = util::local_datetime_or_fatal(sample.timestamp);
  util::JsonValue system = util::JsonValue::object();
  system["memory_percent"] = percent_json(sample.mem_usage);
  system["total_memory"] = sample.mem_total;
  system["used_memory"] = sample.mem_used;
  system["cpu_percent"] = percent_json(sample.cpu_usage);

  util::JsonValue cpu_list = util::JsonValue::array();
  for (const ProcInfo& info : by_cpu) {
    cpu_list.push_back(top_cpu_process_json(info));
  }
  util::JsonValue mem_list = util::JsonValue::array();
  for (const ProcInfo& info : by_mem) {
    mem_list.push_back(top_mem_process_json(info));
  }

  util::JsonValue record = util::JsonValue::object();
  record["timestamp"] = timestamp;
  record["system"] = std::move(system);
  record["pressure_type"] = pressure_type_name(flag);
  record["pressure_type_flag"] = flag;
  record["continuous_pressure_count"] = count;
  record["top_processes_cpu"] = std::move(cpu_list);
  record["top_processes_mem"] = std::move(mem_list);
  return record;
}

bool is_week_directory_name(std::string_view name)
{
  // "YYYY-MM-DD_to_YYYY-MM-DD": digits and dashes where the dates have them.
  constexpr std::string_view k_form = "0000-00-00_to_0000-00-00";
  // The length check comes first so that the indexing below stays in bounds.
  if (name.size() != k_form.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    // A '0' in the form marks a digit position; every other character must match exactly.
    // "2024-12-30_to_2025-01-05" passes, and so does "9999-99-99_to_0000-00-00", since calendar
    // validity is not checked.
    const bool ok = k_form[i] == '0' ? util::is_ascii_digit(name[i]) : name[i] == k_form[i];
    if (!ok) {
      return false;
    }
  }
  return true;
}

void prune_week_directories(const std::string& log_directory, std::int32_t archive_weeks)
{
  std::vector<std::string> names;
  // A directory that cannot be listed leaves names empty, so nothing is removed.
  if (auto entries = util::list_dir(log_directory)) {
    for (auto& entry : entries->entries) {
      if (is_week_directory_name(entry.name)) {
        names.push_back(std::move(entry.name));
      }
    }
  }
  // Greatest first; std::string compares bytes as unsigned values.
  std::sort(names.begin(), names.end(), std::greater<>());
  // A negative count read as unsigned exceeds any number of names.
  const auto keep = static_cast<std::uint64_t>(static_cast<std::int64_t>(archive_weeks));
  // The fixed-width zero-padded dates make byte order equal to date order. With archive_weeks 2
  // and three names sorted newest first, only index 2, the oldest week, is removed.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i >= keep) {
      (void)util::remove_tree(util::join_path(log_directory, names[i]));
    }
  }
}

std::expected<void, util::IoError> write_pressure_log(const Sample& sample, std::span<const ProcInfo> by_cpu,
                                                     std::span<const ProcInfo> by_mem,
                                                     const config::MonitorConfig& config, std::int32_t flag,
                                                     std::int32_t count, const platform::SystemPaths& paths)
{
  // The current week's directory is ranked like any other: it is created
  // (again) below if it was pruned.
  prune_week_directories(config.log_directory, config.archive_weeks);

  // The boot time is read on each write, and the same value also names the file below.
  const auto boot_secs = static_cast<std::int64_t>(platform::read_boot_time_secs(paths));
  const auto week = week_directory_name(boot_secs);
  // Only a boot date outside the representable range gets here, and it ends the process.
  if (!week) {
    util::fatal(std::string(util::k_no_such_local_time));
  }
  const std::string week_dir = util::join_path(config.log_directory, *week);
  // Returning the failed result passes create_dir_all's error straight to the caller.
  if (auto created = util::create_dir_all(week_dir); !created) {
    return created;
  }
  // Every record of one boot goes to the same file inside its week directory.
  const std::string file = util::join_path(week_dir, platform::boot_time_string(paths) + ".json");

  std::string text = util::json_pretty(pressure_record(sample, by_cpu, by_mem, flag, count));
  // The final line feed separates consecutive pretty records in the file.
  text += '\n';
  // One O_APPEND write puts the whole record at the end; a failed or short
  // one is cut back, so the log never keeps a torn record.
  return util::append_file(file, text);
}

} // namespace monitor
