// The floor for one pass of the resource monitor (-T): a plain C loop doing
// the same reads at the same pace. Both files stay open; each
// pass reads /proc/meminfo and /proc/stat from offset 0 with one pread each
// (the kernel generates the text afresh), picks out the values a sample
// needs (no UTF-8 check, no Unicode white space), and sleeps until its start
// plus the interval, as the monitor's pass does. It runs until it is killed.
// bench/run-monitor-benchmarks.sh measures it beside the monitor, on the
// same processor and the same way.
//
//   loop_reference INTERVAL_MS
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Where each pass leaves its values, so that they are not optimised away.
volatile unsigned long long mem_used, cpu_busy;

static unsigned long long value_of(const char* text, const char* key)
{
  const char* p = strstr(text, key);
  return p ? strtoull(p + strlen(key), NULL, 10) : 0;
}

// The whole text of the open procfs file `fd`, read from offset 0.
static int read_from_start(int fd, char* buf, size_t size)
{
  ssize_t n = pread(fd, buf, size - 1, 0);
  if (n <= 0) {
    return -1;
  }
  buf[n] = '\0';
  return 0;
}

int main(int argc, char** argv)
{
  const long interval_ms = argc > 1 ? atol(argv[1]) : 100;
  static char meminfo[65536];
  static char stat[65536];
  const int meminfo_fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  const int stat_fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (meminfo_fd < 0 || stat_fd < 0) {
    perror("loop_reference: open");
    return 1;
  }
  for (;;) {
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    if (read_from_start(meminfo_fd, meminfo, sizeof meminfo) != 0 || read_from_start(stat_fd, stat, sizeof stat) != 0) {
      perror("loop_reference: pread");
      return 1;
    }
    mem_used = value_of(meminfo, "MemTotal:") - value_of(meminfo, "MemFree:") - value_of(meminfo, "\nBuffers:")
               - value_of(meminfo, "\nCached:") - value_of(meminfo, "SReclaimable:");
    unsigned long long v[8] = {0};
    char* p = stat + 3;
    for (int i = 0; i < 8; ++i) {
      v[i] = strtoull(p, &p, 10);
    }
    cpu_busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
    struct timespec deadline = start;
    deadline.tv_sec += interval_ms / 1000;
    deadline.tv_nsec += (interval_ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_nsec -= 1000000000;
      ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL) == EINTR) {
    }
  }
}
