/*
 * Checks run_monitor_daemon's two early returns: without monitor settings it prints nothing, and
 * with an uncreatable log directory it prints one message.
 */
#include "monitor/monitor.hpp"

#include <gtest/gtest.h>

#include "capture_stdout.hpp"
#include "scoped_temp_dir.hpp"

namespace monitor {
namespace {

TEST(RunMonitorDaemon, ReturnsAtOnceWhenNotConfiguredOrWithoutItsDirectory)
{
  ScopedTempDir dir;
  EXPECT_EQ(capture_stdout([] { run_monitor_daemon(config::Config{}, platform::SystemPaths{}); }), "");

  config::Config config;
  config.moniter_config = config::MonitorConfig{};
  // The log directory lies below a regular file, so create_dir_all cannot make it.
  config.moniter_config->log_directory = dir.write("plain", "x") + "/log";
  EXPECT_EQ(capture_stdout([&] { run_monitor_daemon(config, platform::SystemPaths{}); }),
            "Cannot create monitoring log directory: " + config.moniter_config->log_directory + "\n");
}

} // namespace
} // namespace monitor
