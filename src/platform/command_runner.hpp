#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "util/io_error.hpp"

namespace platform {

// Runs one command line through `bash -c` and returns its raw standard
// output bytes; an error means the command could not be run or its output or
// exit could not be collected. Standard error and the exit status are
// dropped. The report and the disk check run every command through one of
// these; unit tests hand in a fake that answers from a table.
using CommandRunner = std::function<std::expected<std::string, util::IoError>(std::string_view command_line)>;

// The runner the daemon uses: util::run_bash_stdout, the standard output of
// util::run_bash_captured (standard input /dev/null, both outputs captured,
// no time-out), one child at a time, waited for.
CommandRunner bash_command_runner();

} // namespace platform
