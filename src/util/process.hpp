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

// The Linux name of signal `n` for 1..31 ("SIGSEGV"), else empty.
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
// No time-out. An error means bash could not be started or its output or exit
// could not be collected. Standard output is flushed before the child starts.
std::expected<CapturedOutput, IoError> run_bash_captured(std::string_view command_line);

// Starts `bash -c <command_line>` with the daemon's standard streams
// inherited. Standard output is flushed first. Returns the child's pid.
std::expected<pid_t, IoError> spawn_bash_inherited(std::string_view command_line);

// Waits for the child `pid` to end (EINTR retried).
std::expected<ExitStatus, IoError> wait_child(pid_t pid);

} // namespace util
