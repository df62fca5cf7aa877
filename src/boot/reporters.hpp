#pragma once

#include <string>

namespace boot {

// Runs every regular file of `reporters_dir` (links followed), one after the
// other, through bash with `document` as its one argument, and prints each
// one's exit status. A directory that cannot be listed runs nothing.
void run_reporters(const std::string& reporters_dir, const std::string& document);

} // namespace boot
