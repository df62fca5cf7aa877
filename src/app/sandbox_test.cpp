#include "app/sandbox.hpp"

#include <gtest/gtest.h>

// A sandbox holds the machine's paths below its own: the log root and the
// crash evidence a test run reads are the sandbox's copies.
TEST(Sandbox, LogRootAndEvidenceLieInsideIt)
{
  EXPECT_EQ(app::run_log_root("/var/log/vell-kor", std::nullopt), "/var/log/vell-kor");
  EXPECT_EQ(app::run_log_root("/var/log/vell-kor", std::string("/tmp/sb")), "/tmp/sb//var/log/vell-kor");
  EXPECT_EQ(app::run_log_root("logs", std::string("/tmp/sb")), "/tmp/sb/logs");

  const platform::SystemPaths paths;
  const auto sandboxed = app::settle_event_sources(std::string("/tmp/sb"), "/var/log", paths);
  EXPECT_EQ(sandboxed.pstore_dir, "/tmp/sb/sys/fs/pstore");
  EXPECT_EQ(sandboxed.module_log_dir, "/tmp/sb//var/log");
  EXPECT_EQ(sandboxed.last_log_path, std::nullopt);
  EXPECT_EQ(sandboxed.rescuer_log_path, "/tmp/sb/var/log/vellkor_rescurer_log");
}
