#include "monitor/monitor.hpp"

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"

namespace monitor {
namespace {

TEST(RunMonitorDaemon, ReturnsAtOnceWhenNotConfiguredOrWithoutItsDirectory)
{
  ScopedTempDir dir;
  ::testing::internal::CaptureStdout();
  run_monitor_daemon(config::Config{}, platform::SystemPaths{});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  config::Config config;
  config.moniter_config = config::MonitorConfig{};
  config.moniter_config->log_directory = dir.write("plain", "x") + "/log";
  ::testing::internal::CaptureStdout();
  run_monitor_daemon(config, platform::SystemPaths{});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Cannot create monitoring log directory: " + config.moniter_config->log_directory + "\n");
}

} // namespace
} // namespace monitor
