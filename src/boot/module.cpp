#include "boot/module.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "util/output.hpp"
#include "util/text.hpp"

namespace boot {

namespace {

constexpr std::string_view k_module = "vellkor";
constexpr std::string_view k_log_dir_key = "vellkor_log_dir";
constexpr std::string_view k_last_log_param = "vellkor_log_path";
// The module's parameter carries this spelling.
constexpr std::string_view k_rescuer_log_param = "vellkor_rescurer_log_path";
constexpr std::string_view k_log_enabled_param = "vellkor_log_enabled";

// From 1.2.0 the module writes its logs into the module log directory and
// takes parameters; from 1.4.0 it also keeps a rescuer log.
const util::SemVer k_logs_version{1, 2, 0, {}, {}};
const util::SemVer k_rescuer_version{1, 4, 0, {}, {}};

bool at_least(const std::optional<util::SemVer>& version, const util::SemVer& gate)
{
  return version && util::compare(*version, gate) >= 0;
}

// Built as text rather than with join_path: an absolute module or parameter
// name must not replace the directory in front of it.
std::string parameter_path(const platform::SystemPaths& paths, std::string_view module, std::string_view name)
{
  return fmt::format("{}/{}/parameters/{}", paths.sys_module, module, name);
}

// The path named by a parameter file. The kernel shows a string parameter
// followed by one line feed, which is not part of the path; everything else
// is taken as it stands, white space included.
std::expected<std::string, util::IoError> read_path_parameter(const platform::SystemPaths& paths,
                                                              std::string_view name)
{
  auto content = util::read_file_utf8(parameter_path(paths, k_module, name));
  if (content && content->ends_with('\n')) {
    content->pop_back();
  }
  return content;
}

std::optional<std::string> path_parameter_if_readable(const platform::SystemPaths& paths, std::string_view name)
{
  auto path = read_path_parameter(paths, name);
  if (!path) {
    return std::nullopt;
  }
  return std::move(*path);
}

} // namespace

std::optional<util::SemVer> parse_module_version(std::string_view text)
{
  std::string completed(util::trim_white_space(text));
  // The module may drop trailing zero fields ("1.2" for 1.2.0).
  switch (std::count(completed.begin(), completed.end(), '.')) {
  case 0:
    completed += ".0.0";
    break;
  case 1:
    completed += ".0";
    break;
  default:
    break;
  }
  return util::parse_semver(completed);
}

std::optional<util::SemVer> read_module_version(const platform::SystemPaths& paths, bool test_mode)
{
  // Test mode takes the newest branches without a module on the machine.
  if (test_mode) {
    return util::SemVer{9, 9, 9, {}, {}};
  }
  auto text = util::read_file_utf8(util::join_path(util::join_path(paths.sys_module, k_module), "version"));
  if (!text) {
    return std::nullopt;
  }
  return parse_module_version(*text);
}

std::string prepare_module_log_dir(const config::ModuleConfigs& configs)
{
  std::string reason;
  const auto module = configs.find(std::string(k_module));
  if (module == configs.end()) {
    reason = "VELLKOR module not configured";
  } else if (auto dir = module->second.find(std::string(k_log_dir_key)); dir == module->second.end()) {
    reason = "vellkor_log_dir not configured";
  } else if (auto made = util::create_dir_all(dir->second); !made) {
    reason = made.error().display();
  } else {
    util::println(fmt::format("created vellkor_log_dir {}", dir->second));
    return dir->second;
  }
  util::println(fmt::format("cannot create vellkor_log_dir: {}, use default log dir {}", reason,
                            k_default_module_log_dir));
  return k_default_module_log_dir;
}

EventSources real_event_sources(const std::string& module_log_dir, const platform::SystemPaths& paths)
{
  return EventSources{
    paths.sys_fs_pstore,
    module_log_dir,
    path_parameter_if_readable(paths, k_last_log_param),
    path_parameter_if_readable(paths, k_rescuer_log_param),
  };
}

bool is_module_log_file(std::string_view path)
{
  const auto name = util::file_name(path);
  return name && util::is_valid_utf8(*name) && name->starts_with("vellkor_") && name->ends_with(".log");
}

std::expected<void, util::CopyError> copy_file_into_dir(const std::string& file, const std::string& dir)
{
  const auto name = util::required_file_name(file);
  if (!name) {
    return util::reading_failed(name.error());
  }
  // Synced: the clean-up removes the source once the copy succeeded.
  return util::copy_file(file, util::join_path(dir, *name), util::CopySync::Yes);
}

std::expected<void, util::CopyError> copy_module_logs(const std::string& module_log_dir,
                                                const std::vector<util::DirEntry>& listing,
                                                const std::string& entry)
{
  util::CopyFailures failures;
  for (const auto& item : listing) {
    const std::string path = util::join_path(module_log_dir, item.name);
    if (!is_module_log_file(path)) {
      continue;
    }
    if (auto r = copy_file_into_dir(path, entry); !r) {
      const bool while_writing = r.error().while_writing;
      failures.add(std::move(r.error()));
      // A log that cannot be read (a dangling link, a half-rotated file) must
      // not cost the others, which the clean-up removes all the same. One
      // that cannot be written means the entry has no room for the rest.
      if (while_writing) {
        break;
      }
    }
  }
  return failures.result();
}

KeptModuleLogs collect_module_logs(const std::string& entry, const EventSources& sources,
                                   const platform::SystemPaths& paths, bool test_mode)
{
  KeptModuleLogs kept;
  // Prints `done` on success; a copy that could not be written keeps its
  // source, while one whose source could not be read lets it go as before.
  const auto report = [](const std::expected<void, util::CopyError>& copied, std::string_view done) {
    if (copied) {
      util::println(done);
    }
    return !copied && copied.error().while_writing;
  };
  const auto version = read_module_version(paths, test_mode);
  // Before 1.2.0 (or without a readable version) the module keeps one log.
  if (!at_least(version, k_logs_version)) {
    if (sources.last_log_path) {
      kept.last_log = report(copy_file_into_dir(*sources.last_log_path, entry), "collected vellkor lastlog");
    }
    return kept;
  }
  if (auto listing = util::list_dir(sources.module_log_dir)) {
    const bool any = std::any_of(listing->entries.begin(), listing->entries.end(), [&](const util::DirEntry& item) {
      return is_module_log_file(util::join_path(sources.module_log_dir, item.name));
    });
    if (any) {
      kept.module_logs =
        report(copy_module_logs(sources.module_log_dir, listing->entries, entry), "collected vellkor logs");
    }
  }
  if (at_least(version, k_rescuer_version) && sources.rescuer_log_path) {
    kept.rescuer_log =
      report(copy_file_into_dir(*sources.rescuer_log_path, entry), "collected vellkor rescuer log");
  }
  return kept;
}

std::expected<void, util::IoError> clean_module_logs(const std::string& module_log_dir,
                                                     const std::vector<util::DirEntry>& listing)
{
  for (const auto& item : listing) {
    const std::string path = util::join_path(module_log_dir, item.name);
    if (!is_module_log_file(path)) {
      continue;
    }
    if (auto r = util::remove_file(path); !r) {
      return r;
    }
  }
  return {};
}

void apply_module_parameters(const config::ModuleConfigs& configs, bool debug,
                             const platform::SystemPaths& paths)
{
  for (const auto& [module, parameters] : configs) {
    util::println(fmt::format("apply parameters for module[{}]", module));
    for (const auto& [name, value] : parameters) {
      const std::string path = parameter_path(paths, module, name);
      // The value goes in exactly as configured: the module parses it.
      auto written = util::write_file(path, value);
      if (!debug) {
        continue;
      }
      if (written) {
        util::println(fmt::format("wrote kernel param {} -> {}", path, value));
      } else {
        util::println(fmt::format("failed to write {}: {}", path, written.error().display()));
      }
    }
  }
}

std::expected<void, util::IoError> remove_rescuer_log(const platform::SystemPaths& paths)
{
  auto path = read_path_parameter(paths, k_rescuer_log_param);
  if (!path) {
    return std::unexpected(path.error());
  }
  return util::remove_file(*path);
}

void clean_up_module(const config::ModuleConfigs& configs, const std::string& module_log_dir,
                     const KeptModuleLogs& kept, const CleanUpOptions& options, const platform::SystemPaths& paths)
{
  const auto version = read_module_version(paths, options.test_mode);
  // An old module takes no parameters, so only its one log is removed.
  if (!at_least(version, k_logs_version)) {
    if (kept.last_log) {
      return;
    }
    if (auto last_log = read_path_parameter(paths, k_last_log_param); last_log && util::remove_file(*last_log)) {
      util::println("cleaned vellkor lastlog");
    }
    return;
  }
  if (!kept.module_logs) {
    if (auto listing = util::list_dir(module_log_dir);
        listing && clean_module_logs(module_log_dir, listing->entries)) {
      util::println("cleaned vellkor logs");
    }
  }
  apply_module_parameters(configs, options.debug, paths);
  if (at_least(version, k_rescuer_version) && !kept.rescuer_log && remove_rescuer_log(paths)) {
    // The rescuer log takes the place of the last log from 1.4.0 on, and its
    // removal keeps the line that operators and their log filters already
    // know from the last log; "lastlog" here is on purpose.
    util::println("cleaned vellkor lastlog");
  }
  // Logging is switched on last, after its logs were taken and its
  // parameters set; the line is printed with or without -D.
  const std::string enabled = parameter_path(paths, k_module, k_log_enabled_param);
  if (auto written = util::write_file(enabled, "1")) {
    util::println(fmt::format("wrote {} -> 1", enabled));
  } else {
    util::println(fmt::format("failed to write {}: {}", enabled, written.error().display()));
  }
}

} // namespace boot
