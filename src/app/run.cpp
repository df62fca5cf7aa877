/*
 * Parses the command line, loads the configuration, builds the test sandbox when -t names a
 * directory, and settles the log root. It then runs one mode: monitor only, the disk check, or the
 * boot-event flow. run wraps all of this and turns util::FatalError and any other std::exception
 * into a message on standard error with util::k_fatal_exit_status.
 */
#include "app/run.hpp"

#include <cstdio>
#include <exception>
#include <vector>

#include <fmt/format.h>

#include "app/flow.hpp"
#include "app/sandbox.hpp"
#include "boot/reporters.hpp"
#include "cli/args.hpp"
#include "config/debug_format.hpp"
#include "config/load.hpp"
#include "disk/disk_check.hpp"
#include "monitor/monitor.hpp"
#include "platform/system_paths.hpp"
#include "report/report.hpp"
#include "util/clean_start.hpp"
#include "util/fatal.hpp"
#include "util/fs.hpp"
#include "util/json.hpp"
#include "util/output.hpp"
#include "util/text.hpp"

namespace app {

namespace {

// The disk document goes under "disk_check" in the gathered report. In test mode the report is
// printed instead of handed to reporters. A failed write is only printed, and the reporters still
// get the path.
void run_disk_check_mode(const config::Config& config, const cli::Args& args, const std::string& log_root,
                         const platform::SystemPaths& paths)
{
  util::JsonValue disk_doc = disk::run_disk_check(paths);
  const std::string output = util::join_path(log_root, "disk_check.json");
  util::JsonValue report = report::gather_report("disk_check", log_root, paths);
  report["disk_check"] = std::move(disk_doc);
  if (auto r = util::write_file(output, util::json_compact(report)); !r) {
    util::println(fmt::format("write log error: {}", r.error().display()));
  }
  if (!args.test_dir) {
    boot::run_reporters(config.reporters, output);
  } else {
    util::println(util::json_pretty(report));
  }
}

int run_checked(int argc, char** argv)
{
  std::vector<std::string_view> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  const cli::ParseResult parsed = cli::parse_args(arguments);
  // Usage returns before the configuration is loaded, so -h works even with a broken configuration
  // file.
  if (parsed.show_usage) {
    util::print(cli::usage_text());
    return 0;
  }
  const cli::Args& args = parsed.args;
  const config::Config config = config::load(args.config_path);
  if (args.debug) {
    util::println(config::debug_format(config));
  }

  std::optional<std::string> sandbox;
  // A sandbox that fails to build leaves `sandbox` empty. The run then uses the configured log
  // root but stays in test mode, because test_mode comes from args.test_dir.
  if (args.test_dir) {
    sandbox = build_sandbox(*args.test_dir);
    if (sandbox) {
      util::println(fmt::format("created sandbox {}", util::plain_path(*sandbox)));
    }
  }
  const std::string log_root = run_log_root(config.log_root_path, sandbox);

  const platform::SystemPaths paths;
  // Monitor-only takes precedence over the disk check when both are given.
  if (args.monitor_only) {
    monitor::run_monitor_daemon(config, paths);
  } else if (args.disk_check) {
    run_disk_check_mode(config, args, log_root, paths);
  } else {
    run_boot_event(FlowInputs{config, args.test_dir.has_value(), args.debug, sandbox, log_root, paths});
  }
  return 0;
}

} // namespace

int run(int argc, char** argv)
{
  // Before anything opens a file, prints or starts a child: the standard
  // streams, signal actions and mask the launcher left are set right.
  util::clean_start();
  try {
    return run_checked(argc, argv);
  } catch (const util::FatalError& e) {
    // Standard output is flushed first so that text printed earlier appears before the error
    // message.
    util::flush_stdout();
    std::fprintf(stderr, "%s\n", e.message.c_str());
    std::fflush(stderr);
    return util::k_fatal_exit_status;
  } catch (const std::exception& e) {
    util::flush_stdout();
    std::fprintf(stderr, "internal error: %s\n", e.what());
    std::fflush(stderr);
    return util::k_fatal_exit_status;
  }
}

} // namespace app
