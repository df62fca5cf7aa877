#include "report/event_section.hpp"

#include <sys/stat.h>

#include <cmath>
#include <utility>

#include "platform/log_entry.hpp"
#include "report/excerpt.hpp"
#include "report/journal_times.hpp"
#include "util/fs.hpp"
#include "util/text.hpp"

namespace report {

namespace {

// An event log's time must lie this close to the previous boot's duration
// for its type word to count.
constexpr double k_event_time_tolerance_secs = 300.0;

} // namespace

EventLine parse_event_line(std::string_view line)
{
  EventLine parsed;
  const auto open = line.find('[');
  if (open == std::string_view::npos) {
    return parsed;
  }
  const std::string_view rest = line.substr(open + 1);
  const auto close = rest.find(']');
  if (close == std::string_view::npos) {
    return parsed;
  }
  parsed.secs = util::parse_f64(util::trim_white_space(rest.substr(0, close)));

  const std::string_view after_time = rest.substr(close + 1);
  const auto second_close = after_time.find(']');
  if (second_close == std::string_view::npos) {
    return parsed;
  }
  std::string_view word = after_time.substr(second_close + 1);
  word = word.substr(0, word.find(':'));
  word = util::trim_white_space(word);
  if (!word.empty()) {
    parsed.type_word = std::string(word);
  }
  return parsed;
}

std::optional<std::string> event_type_candidate(const platform::CommandRunner& run, const std::string& path)
{
  const auto line = read_last_kept_line(path);
  if (!line) {
    return std::nullopt;
  }
  EventLine parsed = parse_event_line(*line);
  // NaN passes both comparisons below, as a number that is not ordered.
  if (!parsed.secs || 0.0 >= *parsed.secs) {
    return std::nullopt;
  }
  const auto duration = last_boot_duration(run);
  if (!duration) {
    return std::nullopt;
  }
  if (std::abs(*parsed.secs - static_cast<double>(*duration)) > k_event_time_tolerance_secs) {
    return std::nullopt;
  }
  return std::move(parsed.type_word);
}

ModuleLogExcerpt module_log_excerpt(std::string_view name)
{
  if (name.find("info") != std::string_view::npos) {
    return {0, 400, false};
  }
  if (name.find("oops") != std::string_view::npos) {
    return {200, 200, false};
  }
  if (name.find("event") != std::string_view::npos) {
    return {0, k_excerpt_tail, true};
  }
  return {0, k_excerpt_tail, false};
}

std::vector<Probe> sys_log_probes(const platform::SystemPaths& paths)
{
  using enum ProbeSource;
  return {
    {"log_kernel", Command, "journalctl -q -k -b -1 -n 200 -o short-monotonic"},
    {"log_kernel_head", Command, "journalctl -q -k -b -1 -o short-monotonic | head -n 100"},
    {"log_sys", Command, "journalctl -q -b -1 -n 100 -o short-monotonic"},
    {"log_xorg", Excerpt, paths.xorg_log_old},
    {"log_dpkg", Excerpt, paths.dpkg_log},
    {"log_dpkg_audit", Excerpt, paths.dpkg_audit_log},
    {"log_kwin_x11", Command, "journalctl -q -b -1 -t kwin_x11 -n 200 -o short-monotonic"},
    {"log_lmx_dock", Command, "journalctl -q -b -1 -t lmx-dock -n 100 -o short-monotonic"},
    // The journal tag is spelled lmq; the key keeps the lmx prefix.
    {"log_lmx_lock", Command, "journalctl -q -b -1 -t lmq-lock -n 100 -o short-monotonic"},
  };
}

namespace {

void add_journal_times(util::JsonValue& doc, const platform::CommandRunner& run)
{
  if (const auto last = last_boot_last_entry(run)) {
    doc["ts_last_info_raw"] = *last;
  }
  auto mono = read_monotonic_secs(run, "journalctl --quiet -b -1 -n 1 -o short-monotonic");
  if (!mono) {
    mono = read_monotonic_secs(run, "journalctl --quiet -b -1 -n 2 -o short-monotonic");
  }
  if (mono) {
    doc["ts_last_info_mono"] = *mono;
  }
  if (const auto first = last_boot_first_entry(run)) {
    doc["ts_last_boot_raw"] = *first;
  }
  // The duration asks the journal again rather than reusing the times above.
  if (const auto duration = last_boot_duration(run)) {
    doc["dur_last_boot_raw"] = *duration;
  }
}

struct CrashRecords
{
  util::JsonValue excerpts = util::JsonValue::object();
  // Whether a file with a member holds anything.
  bool any_content = false;
};

// Returns the "pstore_logs" object: one member per regular file (links
// followed) of the entry's crash-record directory.
CrashRecords crash_record_excerpts(const platform::CommandRunner& run, const std::string& dir)
{
  CrashRecords records;
  const std::string pstore_dir = util::join_path(dir, platform::k_entry_pstore_dir);
  const auto entries = util::list_dir(pstore_dir);
  if (!entries) {
    return records;
  }
  for (const auto& entry : entries->entries) {
    const std::string path = util::join_path(pstore_dir, entry.name);
    // One lookup (links followed) tells both whether it is a regular file
    // and whether it holds anything.
    const auto status = util::stat_path(path);
    if (!status || !S_ISREG(status->st_mode) || !util::is_valid_utf8(entry.name)) {
      continue;
    }
    if (auto excerpt = read_log_excerpt(run, path, 0, k_excerpt_tail)) {
      records.excerpts["pstore_" + entry.name] = std::move(*excerpt);
      records.any_content = records.any_content || status->st_size > 0;
    }
  }
  return records;
}

struct ModuleLogs
{
  util::JsonValue excerpts = util::JsonValue::object();
  std::optional<std::string> event_type;
};

// Returns the "vellkor_logs" object and the event type of the last event log
// in listing order.
ModuleLogs module_log_excerpts(const platform::CommandRunner& run, const std::string& dir)
{
  ModuleLogs logs;
  const auto entries = util::list_dir(dir);
  if (!entries) {
    return logs;
  }
  for (const auto& entry : entries->entries) {
    const std::string_view name = entry.name;
    // Looser than the module's own log names ("vellkor_"): any copied file
    // named "vellkor...log" is reported, a last log such as "vellkor.log"
    // included.
    if (!util::is_valid_utf8(name) || !name.starts_with("vellkor") || !name.ends_with(".log")) {
      continue;
    }
    // The directory's own bytes, not its plain form: a log entry below a
    // temporary directory whose path is not UTF-8 must still be found.
    const std::string path = util::join_path(dir, entry.name);
    const ModuleLogExcerpt counts = module_log_excerpt(name);
    if (counts.event_log) {
      // A later event log replaces the type, even when it yields none.
      logs.event_type = event_type_candidate(run, path);
    }
    if (auto excerpt = read_log_excerpt(run, path, counts.head, counts.tail)) {
      logs.excerpts[entry.name] = std::move(*excerpt);
    }
  }
  return logs;
}

} // namespace

void add_event_section(util::JsonValue& doc, const std::string& dir, const platform::SystemPaths& paths,
                       const platform::CommandRunner& run)
{
  add_journal_times(doc, run);
  doc["sys_logs"] = probe_block(run, sys_log_probes(paths));

  CrashRecords crash_records = crash_record_excerpts(run, dir);
  if (!crash_records.excerpts.empty()) {
    doc["pstore_logs"] = std::move(crash_records.excerpts);
  }

  ModuleLogs module_logs = module_log_excerpts(run, dir);
  doc["vellkor_logs"] = std::move(module_logs.excerpts);

  // The ramoops collection creates dmesg.txt even without a record, so only
  // a crash record with content makes the boot a panic.
  if (crash_records.any_content) {
    doc["event_type"] = "panic";
  } else if (module_logs.event_type) {
    doc["event_type"] = *module_logs.event_type;
  } else {
    doc["event_type"] = "unknown";
  }
}

} // namespace report
