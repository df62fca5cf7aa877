#pragma once

#include <string>
#include <string_view>

namespace util {

// Writes `line` and a line feed to standard output and flushes at once, so
// that the daemon's lines keep their order with its children's output.
void println(std::string_view line);

// Writes `text` as it is to standard output and flushes.
void print(std::string_view text);

// Flushes standard output; called before a child process starts.
void flush_stdout();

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
