#pragma once

#include <string>
#include <string_view>

#include "config/config.hpp"

namespace config {

// Loads the configuration of the run from the main file `path` and the
// drop-in directory beside it ("<path>.d"). A main file that cannot be read
// or parsed gives way to the built-in configuration silently. Each drop-in
// file read prints "Loading config file: <path>"; one that cannot be read or
// parsed is a fatal error. Only `moniter_config` is taken from drop-ins.
Config load(std::string_view path);

// The multi-line rendering printed by -D (no trailing newline).
std::string debug_format(const Config& config);

} // namespace config
