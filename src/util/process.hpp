#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

#include "util/io_error.hpp"

namespace util {

// How a child process ended, as returned by waitpid.
struct ExitStatus
{
  int wait_status = 0;

  bool success() const;
  // "exit status: N", or "signal: N (SIGNAME)" with " (core dumped)" when the
  // child left a core dump.
  std::string display() const;
};

// The Linux name of signal `n` for 1..31 ("SIGSEGV"), else empty (real-time
// signals and anything out of range).
std::string_view signal_name(int n);

// What a captured command wrote and how it ended.
struct CapturedOutput
{
  std::string out; // standard output, raw bytes
  std::string err; // standard error, raw bytes
  ExitStatus status;
};

// Runs `bash -c <command_line>` (bash found through PATH) with standard input
// from /dev/null and both output streams captured (drained together with
// poll, so neither pipe can fill up and stall the child), and waits for it.
// No time-out. Standard output is flushed before the child starts.
// Environment and working directory are the daemon's; the child starts with
// every signal (1 to 64) at its default action and an empty signal mask, and
// inherits the fds above 2 that the daemon was started with (the daemon's own
// are all close-on-exec).
// An error means bash could not be started (not found through PATH: the errno
// of the failed exec), its output or exit could not be collected, or the
// command line holds a NUL byte (kind InvalidInput), which exec could not pass.
std::expected<CapturedOutput, IoError> run_bash_captured(std::string_view command_line);

// run_bash_captured, keeping only the standard output bytes (standard error
// and the exit status are dropped).
std::expected<std::string, IoError> run_bash_stdout(std::string_view command_line);

// Starts `bash -c <command_line>` like run_bash_captured, but with this process's
// standard streams inherited, and returns the child's pid without waiting;
// pair it with wait_child. Errors as for run_bash_captured.
std::expected<pid_t, IoError> spawn_bash_inherited(std::string_view command_line);

// Waits for the child `pid` to end (EINTR retried) and returns how it ended.
// An error means waitpid failed, as for a pid that is no child of the daemon.
std::expected<ExitStatus, IoError> wait_child(pid_t pid);

} // namespace util
