#include "util/output.hpp"

#include <stdio_ext.h>

#include <cstdio>

namespace util {

namespace {

// Flushes standard output. A failed write (a pipe whose reader has gone, a
// full disk) drops what was buffered, so it cannot come out later, glued to
// another line; the error indicator is cleared, so that the next line is
// attempted as if nothing had happened.
void flush_or_drop()
{
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    __fpurge(stdout);
    std::clearerr(stdout);
  }
}

} // namespace

void print(std::string_view text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  flush_or_drop();
}

void println(std::string_view line)
{
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  flush_or_drop();
}

void flush_stdout()
{
  flush_or_drop();
}

} // namespace util
