#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/command_runner.hpp"

namespace report {

// Returns `output` cut before its first NUL byte, decoded leniently as UTF-8
// and without White_Space at both ends (possibly the empty text).
std::string trim_probe_output(std::string_view output);

// Returns the trimmed standard output of `command_line` (trim_probe_output);
// nothing when it cannot be run. A command that fails still gives what it
// wrote, often the empty text.
std::optional<std::string> run_shell_trimmed(const platform::CommandRunner& run, std::string_view command_line);

} // namespace report
