#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "platform/system_paths.hpp"
#include "util/fs.hpp"
#include "util/io_error.hpp"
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

// The module log directory used when none is configured or it cannot be made.
inline constexpr const char* k_default_module_log_dir = "/var/log";

// Returns the version in the text of the module's version file: trimmed of
// white space, completed to three numbers when it has no dot (".0.0" added)
// or one dot (".0" added), then parsed as a semantic version. Nothing when
// the completed text is no valid version ("5.", "1.2.3.4", "v1.4.0").
std::optional<util::SemVer> parse_module_version(std::string_view text);

// The companion module's version: 9.9.9 in test mode without reading
// anything; otherwise the trimmed, dot-completed version file, or nothing.
std::optional<util::SemVer> read_module_version(const platform::SystemPaths& paths, bool test_mode);

// Creates the configured module log directory and returns it, or returns
// "/var/log" when it is not configured or cannot be created. Prints one line.
std::string prepare_module_log_dir(const config::ModuleConfigs& configs);

// The real places a dirty boot collects from: `paths.sys_fs_pstore`,
// `module_log_dir`, and the last-log and rescuer-log paths, which are the
// contents of the module's parameter files without the one line feed the
// kernel shows after a string parameter; a file that cannot be read as UTF-8
// text leaves its path absent.
EventSources real_event_sources(const std::string& module_log_dir, const platform::SystemPaths& paths);

// Returns whether the last component of `path` is valid UTF-8, begins with
// "vellkor_" and ends with ".log". The file's type is not looked at.
bool is_module_log_file(std::string_view path);

// Copies the regular file `file` (links followed) into `dir` under its own
// name, with its permission bits, and syncs the copy to disk, so that the
// source may be removed once this succeeded. An error means the path has no
// file name ("cannot get filename for <file>", a reading failure) or the copy
// failed on the side it names.
std::expected<void, util::CopyError> copy_file_into_dir(const std::string& file, const std::string& dir);

// Copies each module log file of `listing` (taken of `module_log_dir`) into
// `entry`, in listing order. A file that cannot be read is passed over and
// the walk goes on; a copy that cannot be written ends it. The first failure
// is the error, a writing one when any copy failed while writing.
std::expected<void, util::CopyError> copy_module_logs(const std::string& module_log_dir,
                                                const std::vector<util::DirEntry>& listing,
                                                const std::string& entry);

// The module's logs that a dirty boot could not save into its log entry (a
// copy failed while writing): the clean-up leaves them in place, so that the
// next dirty boot collects them. All false for a clean boot.
struct KeptModuleLogs
{
  bool module_logs = false; // the files of the module log directory
  bool last_log = false;    // the last-log file of a module before 1.2.0
  bool rescuer_log = false; // the rescuer log of a module from 1.4.0 on
};

// Copies the module's logs into `entry` by the module's version. Prints a
// "collected ..." line per step that succeeded. Returns the logs to keep.
KeptModuleLogs collect_module_logs(const std::string& entry, const EventSources& sources,
                                   const platform::SystemPaths& paths, bool test_mode);

// Removes each module log file of `listing` (taken of `module_log_dir`), in
// listing order. The first failed removal ends the walk and is the error;
// later files stay.
std::expected<void, util::IoError> clean_module_logs(const std::string& module_log_dir,
                                                     const std::vector<util::DirEntry>& listing);

// Writes every configured parameter value, byte for byte, as the whole
// content of "<sys_module>/<module>/parameters/<name>". Prints one line per
// module and, with `debug`, one line per parameter written or failed.
void apply_module_parameters(const config::ModuleConfigs& configs, bool debug,
                             const platform::SystemPaths& paths);

// Removes the file named by the module's rescuer-log parameter (its content
// without one trailing line feed). An error means the parameter could not be
// read or the removal failed.
std::expected<void, util::IoError> remove_rescuer_log(const platform::SystemPaths& paths);

// How the clean-up runs.
struct CleanUpOptions
{
  bool debug = false;     // -D: one line per parameter written
  bool test_mode = false; // -t: the module's version is taken as 9.9.9
};

// Removes the module's logs, except those in `kept`, writes the configured
// kernel-module parameters and enables the module's logging, by the module's
// version. Prints.
void clean_up_module(const config::ModuleConfigs& configs, const std::string& module_log_dir,
                     const KeptModuleLogs& kept, const CleanUpOptions& options, const platform::SystemPaths& paths);

} // namespace boot
