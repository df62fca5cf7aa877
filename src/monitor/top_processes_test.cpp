#include "monitor/top_processes.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"

namespace monitor {
namespace {

// Captured from a running machine.
constexpr std::string_view k_real_stat =
  "1 (process_api) S 0 0 0 0 -1 4194560 36873 10880820 0 501 591 1206 39244 6304 10 -10 51 0 51 80842752 4175 "
  "18446744073709551615 1 1 0 0 0 0 0 4096 1256 0 0 0 17 6 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

// A stat line with the given process id part, command name, and fields after
// the ")": utime, stime and rss at their proc(5) places, `extra` more.
std::string stat_line(std::string_view pid, std::string_view comm, std::string_view utime, std::string_view stime,
                      std::string_view rss, int fields_after_rss = 28)
{
  std::string text = std::string(pid) + " (" + std::string(comm) + ") S 1 1 1 0 -1 0 0 0 0 0 " + std::string(utime)
                     + " " + std::string(stime) + " 0 0 20 0 1 0 100 4096 " + std::string(rss);
  for (int i = 0; i < fields_after_rss; ++i) {
    text += " 0";
  }
  return text + "\n";
}

TEST(ParseProcPidStat, Cases)
{
  // 23 fields: the process id, the name and 21 after it, one short of rss.
  std::string short_by_one = stat_line("7", "a", "1", "2", "3", 0);
  short_by_one.erase(short_by_one.rfind(' '));
  struct Case
  {
    const char* name;
    std::string text;
    std::optional<ProcStat> expected;
  };
  const Case cases[] = {
    {"real captured line", std::string(k_real_stat), ProcStat{"process_api", 591, 1206, 4175}},
    {"name with ) and spaces", stat_line("42", "a) b (c", "5", "6", "7"), ProcStat{"a) b (c", 5, 6, 7}},
    {"name that looks like fields", stat_line("42", "x) S 1 2 3", "5", "6", "7"), ProcStat{"x) S 1 2 3", 5, 6, 7}},
    {"empty name", stat_line("42", "", "5", "6", "7"), ProcStat{"", 5, 6, 7}},
    {"exactly 24 fields", stat_line("7", "a", "1", "2", "3", 0), ProcStat{"a", 1, 2, 3}},
    {"23 fields", short_by_one, std::nullopt},
    // Without a process id every later field moves one place forward.
    {"no process id", stat_line(" ", "a", "1", "2", "3", 1), ProcStat{"a", 2, 0, 0}},
    {"numbers that do not parse", stat_line("7", "a", "x", "-2", "+3"), ProcStat{"a", 0, 0, 3}},
    {"no (", "7 a) S 1 2 3", std::nullopt},
    {"no )", "7 (a S 1 2 3", std::nullopt},
    {") before (", "7 )a( S 1 2 3", std::nullopt},
    {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_proc_pid_stat(c.text), c.expected);
  }
}

// The kernel cuts command names at 15 bytes: "обработка_видео" becomes the
// 14 bytes of "обработ" and the first byte of "к".
constexpr std::string_view k_cut_name = "\xd0\xbe\xd0\xb1\xd1\x80\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0";
constexpr std::string_view k_cut_name_text = "обработ\uFFFD";

TEST(ReadProcPidStat, InvalidUtf8IsReplacedUnreadableGivesNothing)
{
  ScopedTempDir dir;
  struct Case
  {
    const char* name;
    std::string comm;
    std::string expected_comm;
  };
  const Case cases[] = {
    {"valid", "ok", "ok"},
    {"cut inside a two-byte character", std::string(k_cut_name), std::string(k_cut_name_text)},
    {"an invalid byte inside", "b\xff)c", "b\uFFFD)c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_proc_pid_stat(dir.write("stat", stat_line("1", c.comm, "1", "2", "3"))),
              (ProcStat{c.expected_comm, 1, 2, 3}));
  }
  EXPECT_FALSE(read_proc_pid_stat(dir / "missing"));
}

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
  add("10", stat_line("10", "ten", "0", "0", "100"));
  add("20", stat_line("20", "twenty", "0", "0", "300"));
  add("30", stat_line("30", "thirty", "0", "0", "200"));
  std::string short_line = stat_line("40", "short", "0", "0", "900", 0);
  short_line.erase(short_line.rfind(' ')); // 23 fields, no rss
  add("40", short_line);
  add("self", stat_line("50", "self", "0", "0", "999"));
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
  add("10", stat_line("10", "ten", "0", "0", "100"));
  add("60", stat_line("60", k_cut_name, "0", "0", "999"));

  const TopProcesses top = top_processes(m_sample, 5, 0, m_paths);

  const ProcInfo cut{60, std::string(k_cut_name_text), 0.0, 99.9};
  ASSERT_EQ(top.by_mem.size(), 2U);
  EXPECT_EQ(top.by_mem[0], cut);
  ASSERT_EQ(top.by_cpu.size(), 2U);
  EXPECT_TRUE(top.by_cpu[0] == cut || top.by_cpu[1] == cut);
}

TEST_F(TopProcessesTest, MeasuresBetweenSnapshotsAndDropsVanished)
{
  add("10", stat_line("10", "busy", "100", "0", "1"));
  add("20", stat_line("20", "leaving", "0", "0", "1"));
  add("30", stat_line("30", "renamed", "0", "0", "1"));
  const long hz = ::sysconf(_SC_CLK_TCK);
  // Early in the 400 ms pause process 10 uses 2*hz/5 ticks, all of one
  // processor for the whole pause; process 20 exits and process 30 changes
  // its name. The pause leaves a busy machine ample time for the change.
  std::thread change([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    add("10", stat_line("10", "busy", std::to_string(100 + 2 * hz / 5), "0", "1"));
    (void)util::remove_tree(m_dir / "proc/20");
    add("30", stat_line("30", "new name", "0", "0", "1"));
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
