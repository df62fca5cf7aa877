#include "monitor/monitor.hpp"

#include "util/output.hpp"

namespace monitor {

void run_monitor_daemon(const config::Config& config, const platform::SystemPaths&)
{
  if (!config.moniter_config) {
    return;
  }
  util::fatal("the resource monitor is not available yet");
}

} // namespace monitor
