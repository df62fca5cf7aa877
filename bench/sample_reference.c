// The floor for one sample of the machine: a hand-written C loop that opens,
// reads and parses /proc/meminfo and /proc/stat the plain way (no UTF-8
// check, no Unicode white space). bench/run-monitor-benchmarks.sh compares
// the monitor's sample_system against it.
//
//   sample_reference CALLS
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Memory is in bytes, CPU in the units of /proc/stat's first line; cpu_idle counts the idle and
// iowait fields.
struct sample
{
  unsigned long long mem_total, mem_used, cpu_total, cpu_idle;
};

// Reads until read returns 0 or fails, keeping one byte for the terminator, so a file longer than
// size - 1 is cut short. It returns -1 only when open fails; a read error keeps what was read so
// far.
static long read_file(const char* path, char* buf, size_t size)
{
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  size_t len = 0;
  for (;;) {
    ssize_t n = read(fd, buf + len, size - 1 - len);
    if (n <= 0) {
      break;
    }
    len += (size_t)n;
  }
  close(fd);
  buf[len] = '\0';
  return (long)len;
}

// A missing key gives 0. The leading "\n" makes "Cached:" match only at the start of a line, not
// inside "SwapCached:".
static unsigned long long value_of(const char* text, const char* key)
{
  const char* p = strstr(text, key);
  return p ? strtoull(p + strlen(key), NULL, 10) : 0;
}

// The buffers are static so that each call reuses them.
__attribute__((noinline)) int sample_once(struct sample* s)
{
  static char meminfo[16384];
  static char stat[65536];
  if (read_file("/proc/meminfo", meminfo, sizeof meminfo) < 0 || read_file("/proc/stat", stat, sizeof stat) < 0) {
    return -1;
  }
  unsigned long long total = value_of(meminfo, "MemTotal:");
  unsigned long long used = total - value_of(meminfo, "MemFree:") - value_of(meminfo, "\nBuffers:")
                            - value_of(meminfo, "\nCached:") - value_of(meminfo, "SReclaimable:");
  // Meminfo values are in kB, so 16384000 kB becomes 16777216000 bytes.
  s->mem_total = total * 1024;
  s->mem_used = used * 1024;
  unsigned long long v[8] = {0};
  // Skips "cpu" on the first line. strtoull skips the spaces in front of each number, and a
  // missing field reads as 0.
  char* p = stat + 3;
  for (int i = 0; i < 8; ++i) {
    v[i] = strtoull(p, &p, 10);
  }
  s->cpu_total = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
  s->cpu_idle = v[3] + v[4];
  return 0;
}

int main(int argc, char** argv)
{
  const int calls = argc > 1 ? atoi(argv[1]) : 1000;
  struct sample s;
  struct timespec t0, t1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  for (int i = 0; i < calls; ++i) {
    if (sample_once(&s) != 0) {
      return 1;
    }
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  const double ns = (double)(t1.tv_sec - t0.tv_sec) * 1e9 + (double)(t1.tv_nsec - t0.tv_nsec);
  printf("sample_reference: %d calls, %.0f ns of processor time per call\n", calls, ns / calls);
  return 0;
}
