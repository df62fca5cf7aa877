// Cost of top_processes over every process of the machine (two snapshots,
// no pause between them). bench/run-monitor-benchmarks.sh starts about two
// thousand sleeping processes first.
//
//   monitor_top                    Google Benchmark run
//   monitor_top --calls N          N plain calls, for callgrind and timing
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <benchmark/benchmark.h>

#include "process_cpu.hpp"

#include "monitor/top_processes.hpp"

namespace {

constexpr std::size_t k_top_number = 5;

monitor::Sample current_sample()
{
  monitor::Sample sample;
  sample.mem_total = 16ULL << 30;
  return sample;
}

void bm_top_processes(benchmark::State& state)
{
  const platform::SystemPaths paths;
  const monitor::Sample sample = current_sample();
  for (auto _ : state) {
    auto top = monitor::top_processes(sample, k_top_number, 0, paths);
    benchmark::DoNotOptimize(top);
  }
}
BENCHMARK(bm_top_processes)->Unit(benchmark::kMillisecond);

int count_processes()
{
  int count = 0;
  if (DIR* dir = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(dir)) {
      count += entry->d_name[0] >= '0' && entry->d_name[0] <= '9';
    }
    ::closedir(dir);
  }
  return count;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::string_view(argv[1]) == "--calls") {
    const long calls = std::atol(argv[2]);
    const platform::SystemPaths paths;
    const monitor::Sample sample = current_sample();
    std::size_t listed = 0;
    const double start = process_cpu_ns();
    for (long i = 0; i < calls; ++i) {
      listed += monitor::top_processes(sample, k_top_number, 0, paths).by_cpu.size();
    }
    const double per_call = (process_cpu_ns() - start) / static_cast<double>(calls);
    std::printf("top_processes: %ld calls, %d processes, %.0f ns of processor time per call (%zu listed)\n", calls,
                count_processes(), per_call, listed);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
