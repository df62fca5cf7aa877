#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/command_runner.hpp"
#include "util/io_error.hpp"

namespace disk {

// Everything the disk check does outside the process besides reading /dev
// and the crypttab: running command lines and removing its speed-test files.
// Unit tests substitute recording fakes.
struct DiskProbes
{
  platform::CommandRunner run_command;
  // Unlinks a file or symbolic link (never a directory); the disk check
  // ignores any failure, so this returns nothing.
  std::function<void(const std::string& path)> remove_file;
};

// The real probes: platform::bash_command_runner and unlink.
DiskProbes real_disk_probes();

// The command's whole standard output decoded as UTF-8 with U+FFFD for
// invalid sequences, neither cut at a NUL byte nor trimmed. An error means the
// command could not be run.
std::expected<std::string, util::IoError> run_shell_raw(const platform::CommandRunner& run,
                                                        std::string_view command_line);

} // namespace disk
