// Cost of one sample of the machine (sample_system on the kept-open procfs
// files, as the monitor loop calls it).
//
//   monitor_sample                 Google Benchmark run
//   monitor_sample --calls N       N plain calls, for callgrind and timing

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <benchmark/benchmark.h>

#include "process_cpu.hpp"

#include "monitor/sample.hpp"

namespace {

void bm_sample_system(benchmark::State& state)
{
  const platform::SystemPaths paths;
  const config::MonitorConfig config;
  monitor::SampleFiles files = monitor::sample_files(paths);
  std::optional<monitor::Sample> previous;
  for (auto _ : state) {
    previous = monitor::sample_system(previous, config, files);
    benchmark::DoNotOptimize(previous);
  }
}
BENCHMARK(bm_sample_system);

} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::string_view(argv[1]) == "--calls") {
    const long calls = std::atol(argv[2]);
    const platform::SystemPaths paths;
    const config::MonitorConfig config;
    monitor::SampleFiles files = monitor::sample_files(paths);
    std::optional<monitor::Sample> previous = monitor::sample_system(std::nullopt, config, files);
    const double start = process_cpu_ns();
    for (long i = 0; i < calls; ++i) {
      previous = monitor::sample_system(previous, config, files);
      if (!previous) {
        std::fprintf(stderr, "sample_system failed\n");
        return 1;
      }
    }
    std::printf("sample_system: %ld calls, %.0f ns of processor time per call\n", calls,
                (process_cpu_ns() - start) / static_cast<double>(calls));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
