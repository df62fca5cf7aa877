// Counting the lines of a large log, the first pass of every excerpt,
// against `wc -l` on the same file in the same run. The budget: counting
// takes no longer than `wc -l` does.
//
// The file (1 GiB of 100-byte lines) is made once in $TMPDIR (else /tmp) as
// vkt-bench-lines.txt, or taken from $VKT_BENCH_LINES_FILE, and read once
// before the measurements so that both sides read from a warm page cache.
// Run: build-dir/report_line_count --benchmark_min_time=2

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/command_runner.hpp"
#include "report/excerpt.hpp"
#include "util/fs.hpp"
#include "util/process.hpp"
#include "util/text.hpp"

namespace {

constexpr std::size_t k_file_size = std::size_t{1} << 30;
constexpr std::size_t k_line_size = 100;

std::string bench_file_path()
{
  if (const char* given = std::getenv("VKT_BENCH_LINES_FILE"); given != nullptr && *given != '\0') {
    return given;
  }
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vkt-bench-lines.txt";
}

// Makes the file unless one of the right size is there, then reads it once.
const std::string& bench_file()
{
  static const std::string path = [] {
    std::string p = bench_file_path();
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0 || static_cast<std::size_t>(st.st_size) != k_file_size) {
      std::string line(k_line_size - 1, 'x');
      line += '\n';
      std::string block;
      for (std::size_t i = 0; i < (1 << 20) / k_line_size; ++i) {
        block += line;
      }
      std::string data;
      data.reserve(k_file_size);
      while (data.size() + block.size() <= k_file_size) {
        data += block;
      }
      while (data.size() + line.size() <= k_file_size) {
        data += line;
      }
      data.append(k_file_size - data.size(), 'y'); // an unterminated last line
      if (!util::write_file(p, data)) {
        std::fprintf(stderr, "cannot write %s\n", p.c_str());
        std::exit(1);
      }
    }
    (void)util::run_bash_captured("cat " + util::shell_quote(p) + " >/dev/null");
    return p;
  }();
  return path;
}

void count_items_on_file(benchmark::State& state)
{
  const std::string& path = bench_file();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    lines = report::count_items(report::fd_reader(fd)).value_or(0);
    ::close(fd);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_file_size));
}
BENCHMARK(count_items_on_file)->Unit(benchmark::kMillisecond)->UseRealTime();

void wc_l_on_file(benchmark::State& state)
{
  const std::string command = "wc -l < " + util::shell_quote(bench_file());
  std::string out;
  for (auto _ : state) {
    auto captured = util::run_bash_captured(command);
    out = captured ? captured->out : "";
  }
  state.counters["lines"] = std::atof(out.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_file_size));
}
BENCHMARK(wc_l_on_file)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole excerpt of the file: the count, then head and tail through bash.
void read_log_excerpt_on_file(benchmark::State& state)
{
  const auto run = platform::bash_command_runner();
  for (auto _ : state) {
    auto excerpt = report::read_log_excerpt(run, bench_file(), 0, report::k_excerpt_tail);
    benchmark::DoNotOptimize(excerpt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_file_size));
}
BENCHMARK(read_log_excerpt_on_file)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
