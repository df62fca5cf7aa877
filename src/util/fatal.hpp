#pragma once

#include <string>

namespace util {

// Thrown to end the process with a fatal error. app::run catches it in one
// place, flushes standard output, prints `message` on standard error and
// returns exit status 101.
struct FatalError
{
  std::string message;
};

// Ends the run with a fatal error (throws FatalError).
[[noreturn]] void fatal(std::string message);

inline constexpr int k_fatal_exit_status = 101;

} // namespace util
