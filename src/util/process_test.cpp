#include "util/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"
#include "util/fs.hpp"

namespace {

// Sets PATH for one test and puts the old value back.
class ScopedPath
{
public:
  explicit ScopedPath(const std::string& path)
  {
    if (const char* old = getenv("PATH")) {
      m_old = old;
    }
    setenv("PATH", path.c_str(), 1);
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;
  ~ScopedPath()
  {
    if (m_old) {
      setenv("PATH", m_old->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

private:
  std::optional<std::string> m_old;
};

TEST(Process, ChildStartsWithDefaultSignalsAndEmptyMask)
{
  // The daemon's own signal set-up must not reach the child: one signal
  // ignored and one blocked here, besides whatever the C library keeps for
  // itself (its real-time signals 32 and 33).
  struct sigaction ignore{};
  struct sigaction saved_action{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGUSR1, &ignore, &saved_action), 0);
  sigset_t blocked;
  sigset_t saved_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask), 0);

  // `exec` so that the program reading its status is the one bash started as.
  const auto captured = util::run_bash_captured("exec grep -E '^Sig(Ign|Blk):' /proc/self/status");

  pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
  sigaction(SIGUSR1, &saved_action, nullptr);
  ASSERT_TRUE(captured.has_value()) << captured.error().display();
  EXPECT_EQ(captured->out, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  EXPECT_TRUE(captured->status.success());
}

TEST(Process, ChildKilledByRealTimeSignalEndsWithThatSignal)
{
  // Signal 32 is one of the C library's own: a child that had it ignored
  // would survive it and exit with status 0.
  for (const int signal : {32, 33, 34}) {
    SCOPED_TRACE(signal);
    const auto pid = util::spawn_bash_inherited("kill -" + std::to_string(signal) + " $$; exit 0");
    ASSERT_TRUE(pid.has_value()) << pid.error().display();
    const auto status = util::wait_child(*pid);
    ASSERT_TRUE(status.has_value()) << status.error().display();
    EXPECT_EQ(status->display(), "signal: " + std::to_string(signal));
  }
}

TEST(Process, InheritedDescriptorsReachTheChild)
{
  // An fd the daemon was started with (not close-on-exec) reaches probes and
  // reporters alike, under its own number.
  ScopedTempDir dir;
  const std::string file = dir / "fd";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(fd, 3);
  const std::string redirect = " >&" + std::to_string(fd);

  const auto captured = util::run_bash_captured("echo probe" + redirect);
  const auto pid = util::spawn_bash_inherited("echo reporter" + redirect);
  std::optional<util::ExitStatus> status;
  if (pid) {
    status = util::wait_child(*pid).value_or(util::ExitStatus{-1});
  }
  ::close(fd);

  ASSERT_TRUE(captured.has_value()) << captured.error().display();
  EXPECT_TRUE(captured->status.success()) << captured->err;
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->success()) << status->display();
  EXPECT_EQ(util::read_file(file).value_or("?"), "probe\nreporter\n");
}

TEST(Process, FailedStartGivesTheErrorOfTheExec)
{
  ScopedTempDir dir;
  const std::string not_executable = dir.write("no-exec/bash", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(not_executable.c_str(), 0644), 0);
  struct Case
  {
    const char* name;
    std::string path;
    const char* error;
  };
  const Case cases[] = {
    {"no bash on PATH", dir / "missing", "No such file or directory (os error 2)"},
    // As for execvp, a bash that cannot be run wins over a later miss.
    {"bash not executable", dir / "no-exec" + ":" + dir / "missing", "Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedPath path(c.path);
    const auto captured = util::run_bash_captured("exit 0");
    ASSERT_FALSE(captured.has_value());
    EXPECT_EQ(captured.error().display(), c.error);
    const auto pid = util::spawn_bash_inherited("exit 0");
    ASSERT_FALSE(pid.has_value());
    EXPECT_EQ(pid.error().display(), c.error);
  }
}

} // namespace
