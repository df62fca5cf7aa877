#pragma once

#include <expected>
#include <optional>
#include <string>

#include "util/io_error.hpp"

namespace app {

// The whole run: parses the command line, loads the configuration, builds
// the test sandbox and dispatches to one mode. Returns the exit status: 0
// after a run or -h, 101 after a fatal error (message on standard error).
int run(int argc, char** argv);

// Copies the tree `source` into `target` (created with its parents): regular
// files with their permission bits, directories recursively; links and
// special files are skipped. The directory `skip` (compared by device and
// inode) is never descended into, so a sandbox inside the source is not
// copied into itself. Returns the first error; what was copied stays.
std::expected<void, util::IoError> copy_dir_all(const std::string& source, const std::string& target,
                                                const std::optional<std::string>& skip = std::nullopt);

// The directory for temporary files: TMPDIR when set, else "/tmp".
std::string temp_dir();

} // namespace app
