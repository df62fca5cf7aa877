#pragma once

#include <string>
#include <string_view>

#include "platform/system_paths.hpp"
#include "util/json.hpp"

namespace report {

// Builds the report document of `kind` ("event" adds the previous boot's
// section, read from the log entry `dir`). Never fails and prints nothing; a
// wall clock before 1970 is a fatal error.
util::JsonValue gather_report(std::string_view kind, const std::string& dir,
                              const platform::SystemPaths& paths);

} // namespace report
