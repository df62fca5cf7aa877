#pragma once

#include <string>

#include "config/config.hpp"

namespace config {

// The multi-line rendering printed by -D (no trailing newline).
std::string debug_format(const Config& config);

} // namespace config
