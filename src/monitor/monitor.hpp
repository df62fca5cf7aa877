#pragma once

#include "config/config.hpp"
#include "platform/system_paths.hpp"

namespace monitor {

// Runs the resource monitor until SIGINT. Returns at once when the
// configuration has no monitor settings.
void run_monitor_daemon(const config::Config& config, const platform::SystemPaths& paths);

} // namespace monitor
