#include "util/output.hpp"

#include <cstdio>

namespace util {

void print(std::string_view text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void println(std::string_view line)
{
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void flush_stdout()
{
  std::fflush(stdout);
}

} // namespace util
