// The floor for top_processes: a minimal C program that takes the same two
// snapshots of every process's stat file (listing /proc, openat on the
// directory's descriptor, one read, the ticks, start time and rss after the
// last ")") and works out the processor and memory share of each process
// whose pid and start time match in both, without ranking.
//
//   top_reference CALLS
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

struct reading
{
  unsigned pid;
  unsigned long long starttime;
  unsigned long long ticks;
};

static struct reading first[1 << 16];

// Ticks, start time and rss of one stat file; -1 when it cannot be read.
static int read_stat(int dir_fd, const char* path, unsigned long long* ticks, unsigned long long* starttime,
                     unsigned long long* rss)
{
  char buf[4096];
  int fd = openat(dir_fd, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) {
    return -1;
  }
  buf[n] = '\0';
  char* p = strrchr(buf, ')');
  if (p == NULL) {
    return -1;
  }
  p += 2; // the state field
  for (int field = 3; field < 14; ++field) {
    p = strchr(p, ' ') + 1;
  }
  unsigned long long utime = strtoull(p, &p, 10);
  unsigned long long stime = strtoull(p, &p, 10);
  for (int field = 16; field < 22; ++field) {
    p = strchr(p + 1, ' ');
  }
  *starttime = strtoull(p, &p, 10);
  p = strchr(p + 1, ' ');
  *rss = strtoull(p, NULL, 10);
  *ticks = utime + stime;
  return 0;
}

__attribute__((noinline)) int two_snapshots(double* cpu_sum, double* mem_sum)
{
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  DIR* dir = opendir("/proc");
  if (dir == NULL) {
    return 0;
  }
  int dir_fd = dirfd(dir);
  int count = 0;
  struct dirent* entry;
  char path[64];
  while ((entry = readdir(dir)) != NULL && count < (int)(sizeof first / sizeof first[0])) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
      continue;
    }
    snprintf(path, sizeof path, "%s/stat", entry->d_name);
    unsigned long long ticks, starttime, rss;
    if (read_stat(dir_fd, path, &ticks, &starttime, &rss) == 0) {
      first[count].pid = (unsigned)strtoul(entry->d_name, NULL, 10);
      first[count].starttime = starttime;
      first[count].ticks = ticks;
      ++count;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double elapsed = (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9;
  const double factor = 100.0 / ((double)sysconf(_SC_CLK_TCK) * elapsed);
  const double page = (double)sysconf(_SC_PAGESIZE);
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    snprintf(path, sizeof path, "%u/stat", first[i].pid);
    unsigned long long ticks, starttime, rss;
    if (read_stat(dir_fd, path, &ticks, &starttime, &rss) == 0 && starttime == first[i].starttime) {
      *cpu_sum += (double)(ticks - first[i].ticks) * factor;
      *mem_sum += (double)rss * page;
      ++seen;
    }
  }
  closedir(dir);
  return seen;
}

int main(int argc, char** argv)
{
  const int calls = argc > 1 ? atoi(argv[1]) : 10;
  double cpu_sum = 0, mem_sum = 0;
  int seen = 0;
  struct timespec t0, t1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  for (int i = 0; i < calls; ++i) {
    seen = two_snapshots(&cpu_sum, &mem_sum);
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  const double ns = (double)(t1.tv_sec - t0.tv_sec) * 1e9 + (double)(t1.tv_nsec - t0.tv_nsec);
  printf("top_reference: %d calls, %d processes, %.0f ns of processor time per call\n", calls, seen, ns / calls);
  return 0;
}
