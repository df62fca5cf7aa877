#include "boot/log_root.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include <fmt/format.h>

#include "platform/boot_time.hpp"
#include "util/fatal.hpp"
#include "util/output.hpp"
#include "util/text.hpp"
#include "util/time.hpp"

namespace boot {

namespace {

constexpr std::string_view k_not_prepared = "cannot prepare log dir";

util::IoError not_prepared()
{
  return util::IoError::custom(util::IoErrorKind::Other, std::string(k_not_prepared));
}

// Whether `st` (of a directory) is the system's log directory under another
// spelling ("/var/log/", "/var//log", a link to it).
bool is_system_log_dir(const struct stat& st, const platform::SystemPaths& paths)
{
  const auto system = util::stat_path(paths.var_log);
  return system && system->st_dev == st.st_dev && system->st_ino == st.st_ino;
}

LastBoot clean(std::string reason)
{
  return LastBoot{false, {}, std::move(reason)};
}

} // namespace

std::expected<void, util::IoError> prepare_log_dir(const std::string& path, const platform::SystemPaths& paths)
{
  // "/var/log" is shared with the rest of the system; its mode is not ours.
  // Mode 0700 would lock every logger and reader but root out of it.
  if (path == "/var/log") {
    return {};
  }
  auto st = util::stat_path(path);
  if (st) {
    if (!S_ISDIR(st->st_mode)) {
      return std::unexpected(not_prepared());
    }
  } else {
    if (!st.error().is_not_found()) {
      return std::unexpected(not_prepared());
    }
    if (auto r = util::create_dir_all(path); !r) {
      return r;
    }
    st = util::stat_path(path);
    if (!st) {
      return std::unexpected(st.error());
    }
  }
  // Checked on the path as it stands now: a path that reaches the system's
  // log directory through a directory just created ("/var/log/new/..")
  // names it only once that directory exists.
  if (is_system_log_dir(*st, paths)) {
    return {};
  }
  if ((st->st_mode & 0777) == 0700) {
    return {};
  }
  return util::set_permissions(path, 0700);
}

LastBoot decide_last_boot(std::optional<std::string_view> flag_content, std::string_view current_boot_time)
{
  if (!flag_content) {
    return clean("no dirty-boot");
  }
  const std::string_view flag_text = util::trim_white_space(*flag_content);
  const auto last = util::parse_datetime(flag_text);
  const auto current = util::parse_datetime(current_boot_time);
  if (!last || !current) {
    return clean("parse datetime error");
  }
  // The parsed instants stay far inside the 64-bit range, but a distance that
  // does not fit is still a distance of ten seconds or more.
  std::int64_t diff = 0;
  const bool overflow = __builtin_sub_overflow(*last, *current, &diff);
  const bool close = !overflow && diff > -10 && diff < 10;
  if (close) {
    return clean("last boot time is too close to this boot time");
  }
  return LastBoot{true, std::string(flag_text), {}};
}

LastBoot read_last_boot(const std::string& log_root, const platform::SystemPaths& paths)
{
  auto content = util::read_file_utf8(util::join_path(log_root, k_dirty_boot_file));
  if (!content) {
    return decide_last_boot(std::nullopt, "");
  }
  return decide_last_boot(*content, platform::boot_time_string(paths));
}

std::vector<std::string> log_entry_dirs_filter(const std::string& log_root, std::span<const util::DirEntry> entries)
{
  std::vector<std::string> paths;
  for (const auto& entry : entries) {
    // Only names the daemon itself gives to entries count, so a log root
    // shared with other data (such as "/var/log") never loses a directory
    // that is not a log entry.
    if (!util::parse_datetime(entry.name)) {
      continue;
    }
    std::string path = util::join_path(log_root, entry.name);
    if (util::is_directory(path)) {
      paths.push_back(std::move(path));
    }
  }
  return paths;
}

std::vector<std::string> entries_to_prune(std::vector<std::string> entry_paths, std::span<const std::string> kept)
{
  // std::string compares bytes, not locale collation; the paths share the
  // log root as prefix, so this orders the entry names.
  std::sort(entry_paths.begin(), entry_paths.end(), std::greater<>());
  // Each kept entry takes one of the places whatever its name; one named
  // twice, or not among the entries, takes none.
  std::size_t kept_others = k_kept_log_entries;
  for (const std::string& entry : kept) {
    kept_others -= std::min(kept_others, std::erase(entry_paths, entry));
  }
  if (entry_paths.size() <= kept_others) {
    return {};
  }
  entry_paths.erase(entry_paths.begin(), entry_paths.begin() + static_cast<std::ptrdiff_t>(kept_others));
  return entry_paths;
}

void prune_log_entries(const std::string& log_root, std::span<const std::string> kept)
{
  auto listing = util::list_dir(log_root);
  if (!listing) {
    util::fatal(fmt::format("clean log entries: {}", listing.error().display()));
  }
  for (const auto& path : entries_to_prune(log_entry_dirs_filter(log_root, listing->entries), kept)) {
    if (auto r = util::remove_tree(path); r) {
      util::println(fmt::format("removed {}", util::quote_path(path)));
    } else {
      util::println(fmt::format("cannot remove {}: {}", util::quote_path(path), r.error().display()));
    }
  }
}

} // namespace boot
