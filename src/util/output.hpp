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

} // namespace util
