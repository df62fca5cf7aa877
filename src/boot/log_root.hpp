#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_paths.hpp"
#include "util/fs.hpp"
#include "util/io_error.hpp"

namespace boot {

// The flag file in the log root that holds the boot time of the last run.
inline constexpr std::string_view k_dirty_boot_file = "dirty-boot";

// How many log entries the pruning keeps.
inline constexpr std::size_t k_kept_log_entries = 10;

// Makes `path` a directory of mode 0700, creating it with its parents when
// it is missing. The system's log directory (`paths.var_log`) is left alone
// however it is spelled: the text "/var/log", and any path that leads to the
// same directory ("/var/log/", "//var/log", a link to it). Something other
// than a directory at `path`, or a lookup that fails other than with "not
// found", is the error "cannot prepare log dir"; otherwise the error of the
// creation or of the mode change is returned.
std::expected<void, util::IoError> prepare_log_dir(const std::string& path, const platform::SystemPaths& paths);

// What the flag file says about the previous boot.
struct LastBoot
{
  bool dirty = false;
  std::string flag_text;    // the flag's text without surrounding white space
  std::string clean_reason; // why the previous boot counts as clean (when not dirty)
};

// Decides from the flag's content (valid UTF-8; nothing when the flag could
// not be read as UTF-8) and the current boot time string whether the previous boot was
// dirty: both must parse as boot time strings, and their instants must lie
// ten seconds or more apart, either way. Otherwise the boot is clean with
// "no dirty-boot", "parse datetime error" or "last boot time is too close to
// this boot time".
LastBoot decide_last_boot(std::optional<std::string_view> flag_content, std::string_view current_boot_time);

// Reads the flag file of `log_root` and decides with decide_last_boot. A
// flag that cannot be read is the clean reason, never an error. The current
// boot time is taken (boot_time_string) only after the flag was read.
LastBoot read_last_boot(const std::string& log_root, const platform::SystemPaths& paths);

// The paths (log root joined with the name) of the log entries among
// `entries`: directories, symbolic links followed, whose whole name parses
// as a boot time string. Anything else in the log root is no log entry.
std::vector<std::string> log_entry_dirs_filter(const std::string& log_root, std::span<const util::DirEntry> entries);

// The entries the pruning removes, greatest first: all but those of `kept`
// that are among them (each stays whatever its name) and the greatest other
// names, ten entries in all. A kept entry needs no greatest name: a clock
// that was behind at boot names it below older ones.
std::vector<std::string> entries_to_prune(std::vector<std::string> entry_paths, std::span<const std::string> kept);

// Removes every log entry of `log_root` beyond the ten to keep (those of
// `kept` and the newest others, see entries_to_prune), printing "removed
// <path>" or "cannot remove <path>: <error>" for each. A link is removed
// itself; its target stays. A log root that cannot be listed is the fatal
// error "clean log entries: <error>".
void prune_log_entries(const std::string& log_root, std::span<const std::string> kept);

} // namespace boot
