#pragma once

#include <time.h>

// The processor time this process has used so far, in nanoseconds.
inline double process_cpu_ns()
{
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}
