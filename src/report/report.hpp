#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_paths.hpp"
#include "report/probe_table.hpp"
#include "platform/command_runner.hpp"
#include "util/json.hpp"

namespace report {

// Builds the report document of `kind` ("event" adds the previous boot's
// section, read from the log entry `dir`). Never fails and prints nothing; a
// wall clock before 1970 is a fatal error.
util::JsonValue gather_report(std::string_view kind, const std::string& dir,
                              const platform::SystemPaths& paths);

// As above, with every command line run through `run` (tests hand in a fake
// that answers from a table).
util::JsonValue gather_report(std::string_view kind, const std::string& dir,
                              const platform::SystemPaths& paths, const platform::CommandRunner& run);

// The probe tables of the report's blocks, each in the order its probes run.
// The "machine" block runs its first table, then the battery scan, then its
// second table.
std::vector<Probe> kernel_probes(const platform::SystemPaths& paths);
std::vector<Probe> sys_probes(const platform::SystemPaths& paths);
std::vector<Probe> machine_probes_before_battery();
std::vector<Probe> machine_probes_after_battery();
std::vector<Probe> memory_probes();
std::vector<Probe> package_probes();
std::vector<Probe> lumora_25_package_probes();

// Returns the capacities of the batteries (power supplies named "BAT..." or
// "Bat...") in listing order, joined with ";"; a battery whose capacity file
// cannot be opened adds nothing. The empty text when there is none.
std::string battery_capacities(const platform::CommandRunner& run, const platform::SystemPaths& paths);

// Returns whether the MajorVersion probe's text selects the package names of
// release 25: a signed 32-bit decimal integer (sign and leading zeros
// allowed, nothing else) equal to 25.
bool is_release_25(const std::optional<std::string>& major_version);

// Returns the "pkg" block: the package versions, with three packages
// replaced by their release-25 names when /etc/os-version says so.
util::JsonValue package_block(const platform::CommandRunner& run);

} // namespace report
