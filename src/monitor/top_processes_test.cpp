#include "monitor/top_processes.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"
#include "stat_line.hpp"

namespace monitor {
namespace {

TEST(PidFromName, DecimalDigitsOnly)
{
  struct Case
  {
    const char* name;
    std::string_view entry;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
    {"a process", "4242", 4242U},
    {"leading zeros", "007", 7U},
    {"the largest 32-bit value", "4294967295", 4294967295U},
    {"beyond 32 bits", "4294967296", 0U},
    {"far beyond 64 bits", "99999999999999999999999", 0U},
    {"self", "self", std::nullopt},
    {"digits then a letter", "12a", std::nullopt},
    {"a sign", "+12", std::nullopt},
    {"dot", ".", std::nullopt},
    {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pid_from_name(c.entry), c.expected);
  }
}

TEST(RankHighestFirst, StableAndNanEqual)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* name;
    std::vector<double> values;
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
    {"empty", {}, {}},
    {"highest first", {1.0, 3.0, 2.0}, {1, 2, 0}},
    {"ties keep their order", {2.0, 5.0, 2.0, 5.0}, {1, 3, 0, 2}},
    {"infinity is highest", {1.0, inf, -inf}, {1, 0, 2}},
    {"nothing moves past a NaN", {1.0, 2.0, nan, 3.0, 4.0}, {1, 0, 2, 4, 3}},
    {"all NaN", {nan, nan, nan}, {0, 1, 2}},
    {"NaN first", {nan, 1.0, 2.0}, {0, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rank_highest_first(c.values), c.expected);
  }
}

class TopProcessesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_paths.proc = m_dir.mkdir("proc");
    m_sample.mem_total = 1000 * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  }

  void add(std::string_view entry, std::string_view content) { m_dir.write("proc/" + std::string(entry) + "/stat", content); }

  ScopedTempDir m_dir;
  platform::SystemPaths m_paths;
  Sample m_sample;
};

TEST_F(TopProcessesTest, RanksCutsAndSkips)
{
  add("10", stat_line("10", "ten", "0", "0", "1", "100"));
  add("20", stat_line("20", "twenty", "0", "0", "1", "300"));
  add("30", stat_line("30", "thirty", "0", "0", "1", "200"));
  std::string short_line = stat_line("40", "short", "0", "0", "1", "900", 0);
  short_line.erase(short_line.rfind(' ')); // 23 fields, no rss
  add("40", short_line);
  add("self", stat_line("50", "self", "0", "0", "1", "999"));
  m_dir.mkdir("proc/70"); // no stat file

  const TopProcesses top = top_processes(m_sample, 2, 0, m_paths);
  ASSERT_EQ(top.by_mem.size(), 2U);
  EXPECT_EQ(top.by_mem[0], (ProcInfo{20, "twenty", 0.0, 30.0}));
  EXPECT_EQ(top.by_mem[1], (ProcInfo{30, "thirty", 0.0, 20.0}));
  // Equal processor use: the order of the listing decides, and the cut keeps
  // two of the three readable processes.
  ASSERT_EQ(top.by_cpu.size(), 2U);
  for (const ProcInfo& info : top.by_cpu) {
    EXPECT_TRUE(info.pid == 10 || info.pid == 20 || info.pid == 30) << info.pid;
    EXPECT_EQ(info.cpu_percent, 0.0);
  }

  const TopProcesses none = top_processes(m_sample, 0, 0, m_paths);
  EXPECT_TRUE(none.by_cpu.empty());
  EXPECT_TRUE(none.by_mem.empty());

  m_sample.mem_total = 0;
  const TopProcesses no_total = top_processes(m_sample, 5, 0, m_paths);
  ASSERT_EQ(no_total.by_mem.size(), 3U);
  EXPECT_EQ(no_total.by_mem[0].mem_percent, 0.0);
}

// A name the kernel cut inside a character keeps the process in both lists,
// its name ending in U+FFFD.
TEST_F(TopProcessesTest, NameCutInsideACharacterKeepsTheProcess)
{
  add("10", stat_line("10", "ten", "0", "0", "1", "100"));
  add("60", stat_line("60", k_cut_name, "0", "0", "1", "999"));

  const TopProcesses top = top_processes(m_sample, 5, 0, m_paths);

  const ProcInfo cut{60, std::string(k_cut_name_text), 0.0, 99.9};
  ASSERT_EQ(top.by_mem.size(), 2U);
  EXPECT_EQ(top.by_mem[0], cut);
  ASSERT_EQ(top.by_cpu.size(), 2U);
  EXPECT_TRUE(top.by_cpu[0] == cut || top.by_cpu[1] == cut);
}

TEST_F(TopProcessesTest, MeasuresBetweenSnapshotsAndDropsVanished)
{
  add("10", stat_line("10", "busy", "100", "0", "1", "1"));
  add("20", stat_line("20", "leaving", "0", "0", "1", "1"));
  add("30", stat_line("30", "renamed", "0", "0", "1", "1"));
  const long hz = ::sysconf(_SC_CLK_TCK);
  // Early in the 400 ms pause process 10 uses 2*hz/5 ticks, all of one
  // processor for the whole pause; process 20 exits and process 30 changes
  // its name. The pause leaves a busy machine ample time for the change.
  std::thread change([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    add("10", stat_line("10", "busy", std::to_string(100 + 2 * hz / 5), "0", "1", "1"));
    (void)util::remove_tree(m_dir / "proc/20");
    add("30", stat_line("30", "new name", "0", "0", "1", "1"));
  });
  const TopProcesses top = top_processes(m_sample, 10, 400, m_paths);
  change.join();

  ASSERT_EQ(top.by_cpu.size(), 2U);
  EXPECT_EQ(top.by_cpu[0].pid, 10U);
  // The measured interval includes the first snapshot, so at most 100 %; a
  // loaded machine may stretch it, hence the wide lower bound.
  EXPECT_LE(top.by_cpu[0].cpu_percent, 100.0);
  EXPECT_GT(top.by_cpu[0].cpu_percent, 50.0);
  EXPECT_EQ(top.by_cpu[1], (ProcInfo{30, "new name", 0.0, 0.1}));
}

// Under fork-heavy load a process can exit during the pause and its pid go
// to a new one, which has a later start time. Whether the newcomer has fewer
// ticks than the old process (the difference would wrap to about 7e18 %) or
// more (it would inherit the old one's history), it started after the first
// snapshot and is left out; the process that kept its pid and start time
// stays.
TEST_F(TopProcessesTest, PidGoneToANewProcessIsLeftOut)
{
  struct Case
  {
    const char* name;
    const char* pid;
    const char* old_ticks;
    const char* new_ticks;
  };
  const Case cases[] = {
    {"fewer ticks than the old process", "20", "500", "3"},
    {"more ticks than the old process", "30", "5", "900"},
  };
  add("10", stat_line("10", "stays", "100", "0", "40", "1"));
  for (const Case& c : cases) {
    add(c.pid, stat_line(c.pid, "old", c.old_ticks, "0", "40", "1"));
  }
  std::thread change([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const Case& c : cases) {
      add(c.pid, stat_line(c.pid, "new", c.new_ticks, "0", "7000", "900"));
    }
  });
  const TopProcesses top = top_processes(m_sample, 10, 400, m_paths);
  change.join();

  const auto has_pid = [](const std::vector<ProcInfo>& list, std::string_view pid) {
    return std::ranges::any_of(list, [&](const ProcInfo& info) { return std::to_string(info.pid) == pid; });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(has_pid(top.by_cpu, c.pid));
    EXPECT_FALSE(has_pid(top.by_mem, c.pid));
  }
  const std::vector<ProcInfo> stays{ProcInfo{10, "stays", 0.0, 0.1}};
  EXPECT_EQ(top.by_cpu, stays);
  EXPECT_EQ(top.by_mem, stays);
}

TEST_F(TopProcessesTest, UnlistableDirectoryGivesEmptyListsWithoutPause)
{
  m_paths.proc = m_dir / "missing";
  const auto start = std::chrono::steady_clock::now();
  const TopProcesses top = top_processes(m_sample, 5, 60000, m_paths);
  EXPECT_TRUE(top.by_cpu.empty());
  EXPECT_TRUE(top.by_mem.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

} // namespace
} // namespace monitor
