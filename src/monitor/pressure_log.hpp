#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/config.hpp"
#include "monitor/top_processes.hpp"
#include "monitor/sample.hpp"
#include "platform/system_paths.hpp"
#include "util/io_error.hpp"
#include "util/json.hpp"

namespace monitor {

// The name of the week directory of a boot at `boot_secs` (Unix seconds):
// the Monday and the Sunday of its week in the UTC calendar, joined by
// "_to_", as "2024-12-30_to_2025-01-05". Nothing when the boot's day, its
// Monday or its Sunday lies outside the date range.
std::optional<std::string> week_directory_name(std::int64_t boot_secs);

// "none", "memory", "cpu" and "both" for the flags 0 to 3, "unknown" for
// every other value.
std::string_view pressure_type_name(std::int32_t flag);

// One process of the processor list: "pid", "name" and "cpu_percent"
// (null when not finite).
util::JsonValue top_cpu_process_json(const ProcInfo& info);

// One process of the memory list: "pid", "name" and "mem_percent" (null when
// not finite).
util::JsonValue top_mem_process_json(const ProcInfo& info);

// The record of one logged sample, with its "timestamp" in local time. A
// sample time outside the date range is the fatal error "No such local
// time".
util::JsonValue pressure_record(const Sample& sample, std::span<const ProcInfo> by_cpu,
                                std::span<const ProcInfo> by_mem, std::int32_t flag, std::int32_t count);

// Whether `name` has the form of a week directory name:
// "YYYY-MM-DD_to_YYYY-MM-DD", with digits and dashes where the dates have
// them.
bool is_week_directory_name(std::string_view name);

// Keeps the `archive_weeks` greatest week directory names
// (is_week_directory_name) in `log_directory` and removes the others with
// everything below them; nothing else there is touched, so the directory may
// be shared. A negative value keeps all, 0 removes all. A directory that
// cannot be listed and removals that fail are passed over.
void prune_week_directories(const std::string& log_directory, std::int32_t archive_weeks);

// Appends the record of `sample` to the boot's file in the pressure log
// under `config.log_directory`: prunes the week directories, creates the
// boot's week directory, and appends the pretty record with its final line
// feed in one write, so that records of two monitors never mix. An error
// when the week directory cannot be created or the file cannot be opened or
// written. A boot or sample time outside the date range is fatal ("No such
// local time").
std::expected<void, util::IoError> write_pressure_log(const Sample& sample, std::span<const ProcInfo> by_cpu,
                                                     std::span<const ProcInfo> by_mem,
                                                     const config::MonitorConfig& config, std::int32_t flag,
                                                     std::int32_t count, const platform::SystemPaths& paths);

} // namespace monitor
