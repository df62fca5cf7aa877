#include "app/flow.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/sandbox.hpp"
#include "boot/log_root.hpp"
#include "boot/module.hpp"
#include "boot/reporters.hpp"
#include "monitor/monitor.hpp"
#include "platform/boot_time.hpp"
#include "platform/log_entry.hpp"
#include "pstore/clean.hpp"
#include "pstore/pstore.hpp"
#include "report/report.hpp"
#include "util/fatal.hpp"
#include "util/fs.hpp"
#include "util/json.hpp"
#include "util/output.hpp"
#include "util/text.hpp"

namespace app {

namespace {

// What a dirty boot leaves for the clean-up: the log entry it made, which the
// pruning keeps, and the evidence it could not save into that entry, which
// the clean-up leaves in place, so that it is never removed before it was
// saved; the next dirty boot collects it. No entry and all false for a clean
// boot.
struct KeptEvidence
{
  std::optional<std::string> entry;
  bool pstore = false;
  boot::KeptModuleLogs module_logs;
};

// A dirty boot: makes the log entry named by the current boot time, collects
// the evidence into it, writes the report and hands it on. Returns the entry
// and the evidence that could not be saved.
KeptEvidence record_dirty_boot(const FlowInputs& in, const boot::LastBoot& last, const std::string& module_log_dir)
{
  const bool test_mode = in.test_mode;
  const std::string entry = util::join_path(in.log_root, platform::boot_time_string(in.paths));
  util::println(fmt::format("lastboot[{}] is dirty", last.flag_text));
  util::println(fmt::format("log entry: {}", util::plain_path(entry)));
  if (auto r = boot::prepare_log_dir(entry, in.paths); !r) {
    util::fatal(fmt::format("cannot create log entry: {}", r.error().display()));
  }

  KeptEvidence kept;
  kept.entry = entry;
  const boot::EventSources sources = settle_event_sources(in.sandbox, module_log_dir, in.paths);
  if (auto r = pstore::collect_pstore(entry, sources.pstore_dir, in.config.pstore_backend); !r) {
    util::println(fmt::format("collect pstore error: {}", r.error().error.display()));
    kept.pstore = r.error().while_writing;
  }
  kept.module_logs = boot::collect_module_logs(entry, sources, in.paths, test_mode);

  const util::JsonValue report = report::gather_report("event", entry, in.paths);
  const std::string log_json = util::join_path(entry, platform::k_entry_report_file);
  // Synced, so that reporters and a later boot never see a half-written file.
  if (auto r = util::write_file_synced(log_json, util::json_compact(report)); !r) {
    util::println(fmt::format("write log error: {}", r.error().display()));
  }
  if (test_mode) {
    util::println(util::json_pretty(report));
  } else {
    boot::run_reporters(in.config.reporters, log_json);
  }
  return kept;
}

// Rewrites the flag with the current boot time and returns that time.
// Atomically: a crash in the middle must never leave an empty flag, which
// would make the next boot look clean.
std::string set_dirty_boot_flag(const FlowInputs& in)
{
  const std::string flag = util::join_path(in.log_root, boot::k_dirty_boot_file);
  std::string boot_time = platform::boot_time_string(in.paths);
  if (auto r = util::write_file_atomic(flag, boot_time); !r) {
    util::println(fmt::format("cannot set 'dirty-boot' flag: {}", r.error().display()));
  }
  return boot_time;
}

} // namespace

void run_boot_event(const FlowInputs& in)
{
  const bool test_mode = in.test_mode;
  util::println(fmt::format("log root {}", util::quote_path(in.log_root)));
  if (auto r = boot::prepare_log_dir(in.log_root, in.paths); !r) {
    util::fatal(fmt::format("cannot create log root: {}", r.error().display()));
  }
  const std::string module_log_dir = boot::prepare_module_log_dir(in.config.kernel_module_configs);

  const boot::LastBoot last = boot::read_last_boot(in.log_root, in.paths);
  KeptEvidence kept;
  if (last.dirty) {
    kept = record_dirty_boot(in, last, module_log_dir);
  } else if (!test_mode) {
    util::println(fmt::format("lastboot is clean: {}", last.clean_reason));
  }

  const std::string boot_time = set_dirty_boot_flag(in);

  // A sandbox run touches nothing outside the sandbox, so it skips the
  // clean-up; a test run whose sandbox was not built works on the real paths.
  if (in.sandbox) {
    remove_sandbox(*in.sandbox);
  } else {
    // The entry this run made stays whatever its name: it holds the newest
    // evidence, and the clock may have been stepped since it was named (the
    // boot time moves with the wall clock). So does the entry named by the
    // boot time just written, made by an earlier run of this boot.
    std::vector<std::string> kept_entries{util::join_path(in.log_root, boot_time)};
    if (kept.entry) {
      kept_entries.push_back(*kept.entry);
    }
    boot::prune_log_entries(in.log_root, kept_entries);
    if (!kept.pstore) {
      pstore::clean_pstore(in.paths.sys_fs_pstore);
    }
    boot::clean_up_module(in.config.kernel_module_configs, module_log_dir, kept.module_logs,
                          boot::CleanUpOptions{.debug = in.debug, .test_mode = test_mode}, in.paths);
  }

  monitor::run_monitor_daemon(in.config, in.paths);
}

} // namespace app
