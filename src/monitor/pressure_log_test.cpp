/*
 * Tests the pressure log: the UTC week directory named for a boot time, the JSON record built from
 * a sample and its busiest processes, the pruning of week directories, and write_pressure_log.
 * write_pressure_log appends one pretty-printed record per call to a file named for the boot time
 * in local time, inside the boot's UTC week directory. The WritePressureLogTest fixture sets the
 * boot time through a stat file with a btime line, and ScopedTz sets the local zone for each case.
 * Pruning runs before the boot's week directory is created, so a fresh boot week is not counted
 * against archive_weeks on that call.
 */
#include "monitor/pressure_log.hpp"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"
#include "scoped_tz.hpp"
#include "util/fs.hpp"

namespace monitor {
namespace {

// Sorted names of the entries of `dir`, so comparisons do not depend on listing order; a directory
// that cannot be listed gives an empty list, which then fails the comparison.
std::vector<std::string> names_in(const std::string& dir)
{
  std::vector<std::string> names;
  if (auto entries = util::list_dir(dir)) {
    for (const auto& e : entries->entries) {
      names.push_back(e.name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Weeks run Monday to Sunday in UTC. For example, 1715531400 is Sunday 16:30 UTC and stays in
// 2024-05-06_to_2024-05-12 although it is already Monday at +0800. Boot times outside the
// representable date range give no name.
TEST(WeekDirectoryName, UtcCalendarWeeks)
{
  struct Case
  {
    const char* name;
    std::int64_t boot_secs;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
    {"boot time 0, a Thursday", 0, "1969-12-29_to_1970-01-04"},
    {"one second before the epoch", -1, "1969-12-29_to_1970-01-04"},
    {"a week across the new year", 1735700400, "2024-12-30_to_2025-01-05"},
    {"Sunday 16:30 UTC (Monday 00:30 at +0800)", 1715531400, "2024-05-06_to_2024-05-12"},
    {"Sunday 23:59:59 UTC", 1715558399, "2024-05-06_to_2024-05-12"},
    {"Monday 00:00:00 UTC", 1715558400, "2024-05-13_to_2024-05-19"},
    {"Monday 01:00 UTC (Sunday 20:00 at -0500)", 1715562000, "2024-05-13_to_2024-05-19"},
    {"beyond the date range", std::numeric_limits<std::int64_t>::max(), std::nullopt},
    {"before the date range", std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  // The week follows UTC whatever the local zone.
  ScopedTz zone("XXX-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(week_directory_name(c.boot_secs), c.expected);
  }
}

// Keys come out sorted, NaN and infinity become null, and strings keep their escapes. The
// timestamp is local: in a +0200 zone, 07:30Z reads 09:30+0200. Flag 1 names "memory". by_cpu
// entries carry only cpu_percent and by_mem entries only mem_percent.
TEST(PressureRecord, PrettyText)
{
  ScopedTz zone("XXX-2");
  Sample sample;
  sample.timestamp = 1714980600; // 2024-05-06T07:30:00Z
  sample.mem_total = 8388608;
  sample.mem_used = 7654604;
  sample.mem_usage = 91.25;
  sample.cpu_usage = std::numeric_limits<double>::quiet_NaN();
  const std::vector<ProcInfo> by_cpu = {
    {42, "say \"hi\"\t", 12.5, 3.0},
    {7, "inf", std::numeric_limits<double>::infinity(), 100.0},
  };
  const std::vector<ProcInfo> by_mem = {{7, "inf", 0.0, 100.0}};

  EXPECT_EQ(util::json_pretty(pressure_record(sample, by_cpu, by_mem, 1, 3)), R"({
  "continuous_pressure_count": 3,
  "pressure_type": "memory",
  "pressure_type_flag": 1,
  "system": {
    "cpu_percent": null,
    "memory_percent": 91.25,
    "total_memory": 8388608,
    "used_memory": 7654604
  },
  "timestamp": "2024-05-06T09:30:00+0200",
  "top_processes_cpu": [
    {
      "cpu_percent": 12.5,
      "name": "say \"hi\"\t",
      "pid": 42
    },
    {
      "cpu_percent": null,
      "name": "inf",
      "pid": 7
    }
  ],
  "top_processes_mem": [
    {
      "mem_percent": 100.0,
      "name": "inf",
      "pid": 7
    }
  ]
})");

  // Flags -1 and 4 give "unknown", 3 gives "both". The count passes through unchanged even at
  // INT32_MIN, which is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int.
  const util::JsonValue empty = pressure_record(sample, {}, {}, -1, -2147483647 - 1);
  EXPECT_EQ(empty["pressure_type"], "unknown");
  EXPECT_EQ(empty["pressure_type_flag"], -1);
  EXPECT_EQ(empty["continuous_pressure_count"], -2147483647 - 1);
  EXPECT_EQ(util::json_pretty(empty["top_processes_cpu"]), "[]");
  EXPECT_EQ(pressure_record(sample, {}, {}, 4, 1)["pressure_type"], "unknown");
  EXPECT_EQ(pressure_record(sample, {}, {}, 3, 1)["pressure_type"], "both");
}

// Only the shape is checked: ASCII digits and dashes in date form around "_to_". The digits are
// never checked as a real date, so 0000-00-00_to_9999-99-99 passes, while any suffix, other
// separator or short date fails.
TEST(PruneWeekDirectories, WeekNameForm)
{
  const std::pair<const char*, bool> cases[] = {
    {"2024-04-15_to_2024-04-21", true},
    {"0000-00-00_to_9999-99-99", true},
    {"2023_to_2024_taxes", false},
    {"2024-04-15_to_2024-04-2", false},
    {"2024-04-15_to_2024-04-21.old", false},
    {"2024-04-15-to-2024-04-21", false},
    {"2024/04/15_to_2024/04/21", false},
    {"２024-04-15_to_2024-04-21", false}, // a full-width digit is no digit
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_week_directory_name(name), expected);
  }
}

// Each case builds three real weeks, each holding a record file. A symlink is named as an older
// week and points outside. A directory and a file hold "_to_" without being week names, and
// notes.txt stands alone. With 2, the two greatest week names stay, and the link and 2024-04-15
// go. With 0, every week name goes, link included, while outside/keep and the non-week entries
// survive.
TEST(PruneWeekDirectories, KeepsTheGreatestWeeksAndNothingElseIsTouched)
{
  const std::vector<std::string> weeks = {"2024-04-15_to_2024-04-21", "2024-04-22_to_2024-04-28",
                                          "2024-04-29_to_2024-05-05"};
  struct Case
  {
    const char* name;
    std::int32_t archive_weeks;
    std::vector<std::string> expected;
  };
  // Names that merely hold "_to_" belong to someone else sharing the
  // directory: they are neither ranked nor removed.
  const Case cases[] = {
    {"negative keeps everything", -1,
     {"2023_to_2024_taxes", "2024-04-08_to_2024-04-14", "2024-04-15_to_2024-04-21", "2024-04-22_to_2024-04-28",
      "2024-04-29_to_2024-05-05", "notes.txt", "z_to_plain_file"}},
    // The link is ranked by its name and removed itself, not what it points to.
    {"two", 2,
     {"2023_to_2024_taxes", "2024-04-22_to_2024-04-28", "2024-04-29_to_2024-05-05", "notes.txt",
      "z_to_plain_file"}},
    {"zero removes all it can", 0, {"2023_to_2024_taxes", "notes.txt", "z_to_plain_file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string log = dir.mkdir("log");
    for (const auto& week : weeks) {
      dir.write("log/" + week + "/2024-04-20T10:00:00+0000.json", "{}\n");
    }
    dir.write("log/2023_to_2024_taxes/return.pdf", "x");
    dir.write("log/z_to_plain_file", "x");
    dir.write("log/notes.txt", "x");
    const std::string outside = dir.mkdir("outside");
    dir.write("outside/keep", "x");
    // Named as the oldest week, so the link ranks lowest of the week names.
    ASSERT_EQ(::symlink(outside.c_str(), (dir / "log/2024-04-08_to_2024-04-14").c_str()), 0);

    prune_week_directories(log, c.archive_weeks);
    EXPECT_EQ(names_in(log), c.expected);
    EXPECT_TRUE(util::is_regular_file(dir / "outside/keep"));
    EXPECT_TRUE(util::is_regular_file(dir / "log/2023_to_2024_taxes/return.pdf"));
  }

  // A directory that cannot be listed is passed over.
  prune_week_directories("/nonexistent/monitor/log", 0);
}

class WritePressureLogTest : public ::testing::Test
{
protected:
  // Writes a stat file holding a btime line and points proc_stat at it, so write_pressure_log
  // takes the boot time from there.
  void boot_at(std::int64_t btime)
  {
    m_paths.proc_stat = m_dir.write("stat", "cpu  1 2 3 4 5\nbtime " + std::to_string(btime) + "\n");
  }

  ScopedTempDir m_dir;
  platform::SystemPaths m_paths;
  // One sample serves every write; the file names follow the boot time set by boot_at, not this
  // sample.
  Sample m_sample{1715531400, 1024, 512, 50.0, 0, 0, 0.0};
};

// The week follows UTC and the file name follows local time. A boot at Monday 00:30 +0800 is still
// Sunday in UTC, so it lands in the 05-06 week. Two writes for the same boot append to one file,
// giving both records in call order, each ended by a line feed. archive_weeks -1 turns pruning
// off.
TEST_F(WritePressureLogTest, WeekDirectoryInUtcAndFileInLocalTime)
{
  struct Case
  {
    const char* name;
    const char* tz;
    std::int64_t btime;
    std::string file;
  };
  const Case cases[] = {
    {"Monday 00:30 at +0800", "XXX-8", 1715531400, "2024-05-06_to_2024-05-12/2024-05-13T00:30:00+0800.json"},
    {"Sunday 20:00 at -0500", "XXX5", 1715562000, "2024-05-13_to_2024-05-19/2024-05-12T20:00:00-0500.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTz zone(c.tz);
    boot_at(c.btime);
    config::MonitorConfig config;
    // Neither this per-zone directory nor its "nested" child exists yet, so the write must create
    // both levels.
    config.log_directory = m_dir / std::string("log-") + c.tz + "/nested";
    config.archive_weeks = -1;
    ASSERT_TRUE(write_pressure_log(m_sample, {}, {}, config, 1, 1, m_paths));
    ASSERT_TRUE(write_pressure_log(m_sample, {}, {}, config, 1, 3, m_paths));
    const auto text = util::read_file(util::join_path(config.log_directory, c.file));
    ASSERT_TRUE(text);
    const std::string one = util::json_pretty(pressure_record(m_sample, {}, {}, 1, 1)) + "\n";
    const std::string three = util::json_pretty(pressure_record(m_sample, {}, {}, 1, 3)) + "\n";
    EXPECT_EQ(*text, one + three);
  }
}

// The boot falls in the 05-06 week. On the first write the prune keeps the two greatest of the
// three old weeks, and only then is the boot's week added, giving three. On the second write the
// boot's week exists and counts among the two kept, so 04-22 goes.
TEST_F(WritePressureLogTest, PrunesBeforeCreatingTheBootsWeek)
{
  ScopedTz zone("UTC0");
  boot_at(1715531400);
  config::MonitorConfig config;
  config.log_directory = m_dir.mkdir("log");
  for (const char* week : {"2024-04-15_to_2024-04-21", "2024-04-22_to_2024-04-28", "2024-04-29_to_2024-05-05"}) {
    m_dir.mkdir(std::string("log/") + week);
  }
  config.archive_weeks = 2;
  ASSERT_TRUE(write_pressure_log(m_sample, {}, {}, config, 1, 1, m_paths));
  EXPECT_EQ(names_in(config.log_directory),
            (std::vector<std::string>{"2024-04-22_to_2024-04-28", "2024-04-29_to_2024-05-05",
                                      "2024-05-06_to_2024-05-12"}));
  ASSERT_TRUE(write_pressure_log(m_sample, {}, {}, config, 1, 3, m_paths));
  EXPECT_EQ(names_in(config.log_directory),
            (std::vector<std::string>{"2024-04-29_to_2024-05-05", "2024-05-06_to_2024-05-12"}));

  // With 0 the boot's own week goes too and comes back with the newest record only.
  config.archive_weeks = 0;
  // With 0 the prune removes the boot's week along with its records for counts 1 and 3. The week
  // is then recreated with a file holding only the record for count 5.
  ASSERT_TRUE(write_pressure_log(m_sample, {}, {}, config, 1, 5, m_paths));
  EXPECT_EQ(names_in(config.log_directory), (std::vector<std::string>{"2024-05-06_to_2024-05-12"}));
  const auto text = util::read_file(config.log_directory + "/2024-05-06_to_2024-05-12/2024-05-12T16:30:00+0000.json");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, util::json_pretty(pressure_record(m_sample, {}, {}, 1, 5)) + "\n");
}

// Boot time 0 under UTC0 gives the week 1969-12-29_to_1970-01-04 and the file
// 1970-01-01T00:00:00+0000.json. The write returns false when the log directory lies below a
// regular file, and again when the boot file's path is a directory.
TEST_F(WritePressureLogTest, WeekDirectoryThatCannotBeCreated)
{
  ScopedTz zone("UTC0");
  boot_at(0);
  config::MonitorConfig config;
  config.archive_weeks = -1;
  config.log_directory = m_dir.write("plain", "x") + "/log";
  EXPECT_FALSE(write_pressure_log(m_sample, {}, {}, config, 1, 1, m_paths));

  // A boot file that cannot be opened: a directory stands in its place.
  config.log_directory = m_dir / "log";
  m_dir.mkdir("log/1969-12-29_to_1970-01-04/1970-01-01T00:00:00+0000.json");
  EXPECT_FALSE(write_pressure_log(m_sample, {}, {}, config, 1, 1, m_paths));
}

} // namespace
} // namespace monitor
