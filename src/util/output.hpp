#pragma once

#include <string>
#include <string_view>

namespace util {

// Writes `line` and a line feed to standard output and flushes at once, so
// that the daemon's lines keep their order with its children's output. A
// line that cannot be written (to a pipe without a reader, SIGPIPE being
// ignored; to a full disk) is dropped, as far as it was not written yet,
// and the next line is attempted all the same.
void println(std::string_view line);

// Writes `text` as it is to standard output and flushes; what cannot be
// written is dropped, as for println.
void print(std::string_view text);

// Flushes standard output, dropping what cannot be written; called before a
// child process starts.
void flush_stdout();

} // namespace util
