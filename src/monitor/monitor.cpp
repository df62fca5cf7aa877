#include "monitor/monitor.hpp"

#include <atomic>
#include <memory>

#include "monitor/clock.hpp"
#include "monitor/pressure_steps.hpp"
#include "monitor/pressure_log.hpp"
#include "monitor/top_processes.hpp"
#include "monitor/sample.hpp"
#include "monitor/stop_handler.hpp"
#include "util/fs.hpp"
#include "util/output.hpp"
#include "util/text.hpp"

namespace monitor {

namespace {

// One pass of the loop; returns the state for the next one.
LoopState run_pass(LoopState state, const config::MonitorConfig& settings, std::uint64_t interval_nanos,
                   SampleFiles& files, const platform::SystemPaths& paths)
{
  const timespec start = monotonic_now();
  const auto sample = sample_system(state.previous, settings, files);
  if (!sample) {
    // A failure that lasts (an unreadable /proc/meminfo) must not make the
    // loop spin: the pass sleeps out its interval with the state unchanged.
    sleep_until(add_nanos(start, interval_nanos));
    return state;
  }
  const PassStep step = step_pass(std::move(state), *sample, settings);
  if (step.first) {
    sleep_until(add_nanos(monotonic_now(), interval_nanos));
    return step.state;
  }
  if (step.record) {
    const TopProcesses top = top_processes(*sample, settings.top_number, settings.top_interval_ms, paths);
    // The pressure log is best effort: a failed write leaves no message and
    // the next record tries again.
    (void)write_pressure_log(*sample, top.by_cpu, top.by_mem, settings, step.flag, step.state.count, paths);
  }
  // The time of a record counts against the interval of its pass.
  sleep_until(add_nanos(start, interval_nanos));
  return step.state;
}

} // namespace

void run_monitor_daemon(const config::Config& config, const platform::SystemPaths& paths)
{
  if (!config.moniter_config) {
    return;
  }
  const config::MonitorConfig settings = *config.moniter_config;
  if (!settings.log_directory.empty() && !util::create_dir_all(settings.log_directory)) {
    util::println("Cannot create monitoring log directory: " + util::plain_path(settings.log_directory));
    return;
  }

  auto running = std::make_shared<std::atomic<bool>>(true);
  // Without the handler SIGINT keeps its default action and still ends the
  // process, so a failure needs no message.
  (void)install_stop_handler(running);
  util::println("Resource monitoring daemon started");

  const std::uint64_t interval_nanos = millis_to_nanos(settings.monitoring_interval_ms);
  SampleFiles files = sample_files(paths);
  LoopState state;
  while (running->load(std::memory_order_relaxed)) {
    state = run_pass(std::move(state), settings, interval_nanos, files, paths);
  }
  util::println("Resource monitoring daemon stopped");
}

} // namespace monitor
