/*
 * Exercises parse_sample on captured and hand-made meminfo and stat texts, then sample_system on
 * files in a temporary directory that the tests rewrite between calls. The meminfo helper builds a
 * text with just the five keys parse_sample reads, one per line with a kB unit. Expected figures
 * are written as the same KiB-times-1024 and wrapping arithmetic the code uses, so that each case
 * can be checked by hand.
 */
#include "monitor/sample.hpp"

#include <string>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"

namespace monitor {
namespace {

// Captured from a running machine (8 processors, 24 GiB).
constexpr std::string_view k_real_meminfo = R"(MemTotal:       24682196 kB
MemFree:        22385664 kB
MemAvailable:   23496784 kB
Buffers:           10564 kB
Cached:          1251160 kB
SwapCached:            0 kB
Active:           658476 kB
Inactive:        1288768 kB
Unevictable:       20368 kB
SwapTotal:             0 kB
SwapFree:              0 kB
KReclaimable:     163380 kB
Slab:             203496 kB
SReclaimable:     163380 kB
SUnreclaim:        40116 kB
HugePages_Total:       0
Hugepagesize:       2048 kB
DirectMap1G:    25165824 kB
)";

constexpr std::string_view k_real_stat = R"(cpu  111886 0 18554 1059196 916 0 1488 521 0 0
cpu0 14473 0 2227 131894 33 0 260 74 0 0
cpu1 14099 0 2135 132709 27 0 167 69 0 0
intr 769516 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 301 195
ctxt 638782
btime 1797082142
processes 15101
)";

std::string meminfo(std::string_view total, std::string_view free, std::string_view buffers,
                    std::string_view cached, std::string_view sreclaimable)
{
  return "MemTotal: " + std::string(total) + " kB\nMemFree: " + std::string(free) + " kB\nBuffers: "
         + std::string(buffers) + " kB\nCached: " + std::string(cached) + " kB\nSReclaimable: "
         + std::string(sreclaimable) + " kB\n";
}

TEST(ParseSample, RealCapturedText)
{
  const Sample s = parse_sample(k_real_meminfo, k_real_stat, std::nullopt, 0, 1700000000);
  EXPECT_EQ(s.timestamp, 1700000000);
  EXPECT_EQ(s.mem_total, 24682196ULL * 1024);
  // SwapCached and KReclaimable must not be taken for Cached or SReclaimable.
  EXPECT_EQ(s.mem_used, (24682196ULL - 22385664 - 10564 - 1251160 - 163380) * 1024);
  // 871428 KiB is the used figure above: 24682196 - 22385664 - 10564 - 1251160 - 163380. That is
  // about 3.53 percent of MemTotal.
  EXPECT_DOUBLE_EQ(s.mem_usage, 871428.0 * 1024 * 100 / (24682196.0 * 1024));
  // Only fields 1 to 8 of the first line count: the two trailing guest fields are left out, and
  // the fields that are 0 are not written. The total is 1192561 ticks.
  EXPECT_EQ(s.cpu_total, 111886ULL + 18554 + 1059196 + 916 + 1488 + 521);
  EXPECT_EQ(s.cpu_idle, 1059196ULL + 916);
  EXPECT_EQ(s.cpu_usage, 0.0) << "the first sample has nothing to compare with";
}

TEST(ParseSample, MemoryFigures)
{
  struct Case
  {
    const char* name;
    std::string meminfo;
    std::uint64_t cache_mb;
    std::uint64_t total;
    std::uint64_t used;
    double usage;
  };
  // With cache_mb 1, used is 409600 + 1048576 = 1458176 bytes against 819200, so 178 percent.
  // Without MemTotal, used wraps to (0 - 200) * 1024 while usage stays 0. A glued "MemTotal:800"
  // leaves "kB" as field 1, which parses to 0. 2^64 - 1 KiB times 1024 wraps to 2^64 - 1024.
  const Case cases[] = {
    {"half used", meminfo("800", "200", "50", "100", "50"), 0, 800 * 1024, 400 * 1024, 50.0},
    {"cache allowance", meminfo("800", "200", "50", "100", "50"), 1, 800 * 1024, 400 * 1024 + 1048576, 178.0},
    {"no MemTotal line", "MemFree: 200 kB\n", 0, 0, static_cast<std::uint64_t>(-200) * 1024, 0.0},
    {"empty text", "", 0, 0, 0, 0.0},
    {"key without a value, value not a number", "MemTotal:\nMemFree: 12x kB\nCached: -5 kB\n", 0, 0, 0, 0.0},
    {"plus sign accepted", "MemTotal: +800 kB\n", 0, 800 * 1024, 800 * 1024, 100.0},
    {"value glued to the key is field 0", "MemTotal:800 kB\n", 0, 0, 0, 0.0},
    {"key not at the line start", " MemTotal: 800 kB\nSwapCached: 100 kB\n", 0, 0, 0, 0.0},
    {"later line replaces", "MemTotal: 100 kB\nMemTotal: 800 kB\nMemFree: 400 kB", 0, 800 * 1024, 400 * 1024,
     50.0},
    {"CRLF lines and a tab", "MemTotal:\t800 kB\r\nMemFree: 400 kB\r\n", 0, 800 * 1024, 400 * 1024, 50.0},
    {"value beyond 64 bits", "MemTotal: 18446744073709551616 kB\n", 0, 0, 0, 0.0},
    {"wrapping product", "MemTotal: 18446744073709551615 kB\n", 0, static_cast<std::uint64_t>(-1024),
     static_cast<std::uint64_t>(-1024), 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fixed, well-formed cpu line keeps the processor side steady, so only the memory figures
    // vary between cases.
    const Sample s = parse_sample(c.meminfo, "cpu 1 2 3 4 5\n", std::nullopt, c.cache_mb, 0);
    EXPECT_EQ(s.mem_total, c.total);
    EXPECT_EQ(s.mem_used, c.used);
    EXPECT_DOUBLE_EQ(s.mem_usage, c.usage);
  }
}

TEST(ParseSample, ProcessorCounters)
{
  struct Case
  {
    const char* name;
    std::string stat;
    std::uint64_t total;
    std::uint64_t idle;
  };
  // Fewer than five fields gives zeros. With five, iowait is the zero-filled values[4], so idle is
  // 4. At most eight counters are read, so the guest 100s never count. "x" and "-1" parse to 0,
  // giving 10 + 10 + 70 + 5 = 95.
  const Case cases[] = {
    {"four fields", "cpu 1 2 3\n", 0, 0},
    {"five fields: no iowait", "cpu 1 2 3 4\n", 10, 4},
    {"six fields", "cpu 1 2 3 4 5\n", 15, 9},
    {"guest fields ignored", "cpu 1 1 1 1 1 1 1 1 100 100\n", 8, 2},
    {"first line whatever its label", "intr 1 1 1 1 1\ncpu 9 9 9 9 9\n", 5, 2},
    {"no line feed", "cpu 10 0 10 70 10", 100, 80},
    {"unparsable counter is 0", "cpu 10 x 10 70 -1 +5\n", 95, 70},
    {"empty text", "", 0, 0},
    {"Unicode white space separates", "cpu\u00a01\u20032 3 4 5", 15, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sample s = parse_sample("", c.stat, std::nullopt, 0, 0);
    EXPECT_EQ(s.cpu_total, c.total);
    EXPECT_EQ(s.cpu_idle, c.idle);
  }
}

TEST(ParseSample, ProcessorUsageAgainstThePreviousSample)
{
  const Sample previous = parse_sample("", "cpu 100 0 100 700 100\n", std::nullopt, 0, 0);
  // Previous has 1000 total and 800 idle ticks, this one 1200 and 900: 100 busy of 200, so 50
  // percent.
  EXPECT_DOUBLE_EQ(parse_sample("", "cpu 150 0 150 750 150\n", previous, 0, 0).cpu_usage, 50.0);
  // A delta of 0 skips the division, so cpu_usage keeps its default 0.0 instead of becoming NaN.
  EXPECT_EQ(parse_sample("", "cpu 100 0 100 700 100\n", previous, 0, 0).cpu_usage, 0.0) << "no ticks passed";

  // Counters that went backwards wrap: dT = 2^64 - 100, busy = dT - 0.
  const Sample wrapped = parse_sample("", "cpu 0 0 100 700 100\n", previous, 0, 0);
  EXPECT_DOUBLE_EQ(wrapped.cpu_usage, 100.0);
}

TEST(SampleSystem, ReadsTheFilesAgainOnEveryCall)
{
  ScopedTempDir dir;
  platform::SystemPaths paths;
  paths.proc_meminfo = dir.write("meminfo", meminfo("800", "200", "50", "100", "50"));
  // Larger than one read buffer, so the text arrives in several reads.
  std::string stat = "cpu 100 0 100 700 100\n";
  // Past 40000 bytes, the 8192-byte buffer of read_text doubles three times, to 65536, before a
  // read comes back short of filling it.
  while (stat.size() < 40000) {
    stat += "intr 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  }
  paths.proc_stat = dir.write("stat", stat);
  config::MonitorConfig config;
  SampleFiles files = sample_files(paths);

  const auto first = sample_system(std::nullopt, config, files);
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->mem_usage, 50.0);
  EXPECT_GT(first->timestamp, 1600000000);

  // Rewritten in place, as the kernel's text changes under an open file.
  dir.write("meminfo", meminfo("800", "400", "0", "0", "0"));
  dir.write("stat", "cpu 150 0 150 750 150\n");
  // Passing first as previous compares 1200 total and 900 idle ticks against 1000 and 800, giving
  // 50 percent. The shorter stat text is read whole from offset 0.
  const auto second = sample_system(first, config, files);
  ASSERT_TRUE(second);
  EXPECT_DOUBLE_EQ(second->mem_usage, 50.0);
  EXPECT_EQ(second->mem_used, 400U * 1024);
  EXPECT_DOUBLE_EQ(second->cpu_usage, 50.0);
}

TEST(SampleSystem, UnreadableFilesGiveNoSample)
{
  ScopedTempDir dir;
  const std::string good_meminfo = dir.write("meminfo", "MemTotal: 800 kB\n");
  const std::string good_stat = dir.write("stat", "cpu 1 2 3 4 5\n");
  // The byte 0xff never occurs in UTF-8, so read_text rejects the whole file even though its first
  // line would parse.
  const std::string bad_utf8 = dir.write("bad", "MemTotal: 800 kB\n\xff\n");
  struct Case
  {
    const char* name;
    std::string meminfo;
    std::string stat;
  };
  const Case cases[] = {
    {"missing meminfo", dir / "none", good_stat},
    {"missing stat", good_meminfo, dir / "none"},
    {"meminfo not UTF-8", bad_utf8, good_stat},
    {"stat not UTF-8", good_meminfo, bad_utf8},
    {"meminfo is a directory", dir.path(), good_stat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SystemPaths paths;
    paths.proc_meminfo = c.meminfo;
    paths.proc_stat = c.stat;
    SampleFiles files = sample_files(paths);
    EXPECT_FALSE(sample_system(std::nullopt, config::MonitorConfig{}, files));
  }

  // A file that appears later is picked up by the same files.
  platform::SystemPaths paths;
  paths.proc_meminfo = dir / "late";
  paths.proc_stat = good_stat;
  SampleFiles files = sample_files(paths);
  // The failed open leaves the descriptor invalid, so the next read_text tries the path again
  // instead of reusing a dead descriptor.
  EXPECT_FALSE(sample_system(std::nullopt, config::MonitorConfig{}, files));
  dir.write("late", "MemTotal: 800 kB\n");
  EXPECT_TRUE(sample_system(std::nullopt, config::MonitorConfig{}, files));
}

} // namespace
} // namespace monitor
