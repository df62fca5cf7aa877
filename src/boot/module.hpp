#pragma once

#include <optional>
#include <string>

#include "config/config.hpp"
#include "platform/system_paths.hpp"
#include "util/semver.hpp"

namespace boot {

// Where a dirty boot collects its evidence from.
struct EventSources
{
  std::string pstore_dir;
  std::string module_log_dir;
  std::optional<std::string> last_log_path;    // content of the last-log parameter
  std::optional<std::string> rescuer_log_path; // content of the rescuer-log parameter
};

// The companion module's version: 9.9.9 in test mode without reading
// anything; otherwise the trimmed, dot-completed version file, or nothing.
std::optional<util::SemVer> read_module_version(const platform::SystemPaths& paths, bool test_mode);

// Creates the configured module log directory and returns it, or returns
// "/var/log" when it is not configured or cannot be created. Prints one line.
std::string prepare_module_log_dir(const config::ModuleConfigs& configs);

// The sources of a dirty boot: the real places, or the sandbox's copies.
EventSources settle_event_sources(const platform::SystemPaths& paths, const std::optional<std::string>& sandbox,
                                  const std::string& module_log_dir);

// Copies the module's logs into `entry` by the module's version. Prints a
// "collected ..." line per step that succeeded.
void collect_module_logs(const std::string& entry, const EventSources& sources,
                         const platform::SystemPaths& paths, bool test_mode);

// Removes the module's logs, writes the configured kernel-module parameters
// and enables the module's logging, by the module's version. Prints.
void clean_up_module(const config::ModuleConfigs& configs, const std::string& module_log_dir, bool debug,
                     const platform::SystemPaths& paths, bool test_mode);

} // namespace boot
