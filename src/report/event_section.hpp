#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_paths.hpp"
#include "report/excerpt.hpp"
#include "report/probe_table.hpp"
#include "platform/command_runner.hpp"
#include "util/json.hpp"

namespace report {

// What the last line of a companion-module event log says: the number of
// seconds in its first bracket pair and the type word after its second "]"
// (up to a ":", trimmed). Each is nothing when its part of the line is
// missing or malformed.
struct EventLine
{
  std::optional<double> secs;
  std::optional<std::string> type_word;
};

// Returns the parts of `line`. Pure; never fails.
EventLine parse_event_line(std::string_view line);

// Returns the type word of the last kept line of the module event log at
// `path`, when that line's time is positive and lies within 300 seconds of
// the previous boot's duration (last_boot_duration, run anew). Nothing when
// the file cannot be read, has no such line, the line is malformed, or the
// time does not match.
std::optional<std::string> event_type_candidate(const platform::CommandRunner& run, const std::string& path);

// Head and tail counts of a companion-module log, chosen by its name, and
// whether the log is scanned for an event type.
struct ModuleLogExcerpt
{
  std::uint64_t head = 0;
  std::uint64_t tail = k_excerpt_tail;
  bool event_log = false;
};

// Returns the counts for the module log `name`: "info" in the name gives
// head 0 and tail 400, else "oops" head 200 and tail 200, else "event" tail
// 500 and a scan, else tail 500.
ModuleLogExcerpt module_log_excerpt(std::string_view name);

// Returns the probes of "sys_logs", in the order they run.
std::vector<Probe> sys_log_probes(const platform::SystemPaths& paths);

// Adds the previous boot's section to the report `doc`: its journal times,
// "sys_logs", "pstore_logs" (the crash records in the entry's "pstore"
// directory, only when there are any), "vellkor_logs" (the module logs in the
// entry `dir`) and "event_type": "panic" when a crash record with a member
// is not empty, else the type word of the last module event log, else
// "unknown". Never fails and prints nothing; what cannot be read leaves its
// member out or null.
void add_event_section(util::JsonValue& doc, const std::string& dir, const platform::SystemPaths& paths,
                       const platform::CommandRunner& run);

} // namespace report
