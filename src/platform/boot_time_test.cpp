/*
 * Tests parsing, reading and formatting of the boot time through tables of cases, each run under
 * SCOPED_TRACE so a failure names its case. Parse cases hand text straight in. Read and string
 * cases write a stat file into a temporary directory and point SystemPaths.proc_stat at it. String
 * cases also set the time zone the local time is formatted in.
 */
#include "platform/boot_time.hpp"

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scoped_tz.hpp"

#include "scoped_temp_dir.hpp"
#include "util/fatal.hpp"

namespace {

// The first lines of a real /proc/stat.
constexpr std::string_view k_real_stat =
  "cpu  2255 34 2290 22625563 6290 127 456 0 0 0\n"
  "cpu0 1132 34 1441 11311718 3675 127 438 0 0 0\n"
  "intr 114930548 113199788 3 0 5 263 0 4 [... lots more numbers ...]\n"
  "ctxt 1990473\n"
  "btime 1062191376\n"
  "processes 2915\n"
  "procs_running 1\n";

TEST(BootTime, ParseFoldsTheSecondPieceOfTheFirstBtimeLine)
{
  struct Case
  {
    const char* name;
    std::string_view text;
    std::uint64_t expected;
  };
  // Worked fold for the tab case: the second piece is "17\t5", and the tab byte 9 minus 0x30
  // modulo 256 is 217, so the number is ((1*10+7)*10+217)*10+5 = 3875.
  const Case cases[] = {
    {"real /proc/stat", k_real_stat, 1062191376},
    {"empty text", "", 0},
    {"no btime line", "cpu  1 2 3\nprocesses 5\n", 0},
    {"last line without newline", "cpu 1\nbtime 42", 42},
    {"runs of spaces", "btime    1700000000   \n", 1700000000},
    {"third piece ignored", "btime 12 34\n", 12},
    {"longer key still counts", "btimex 7\n", 7},
    {"key not at line start", " btime 7\nbtime 8\n", 8},
    // The first btime line decides, even without a value.
    {"no second piece, later line not tried", "btime\nbtime 5\n", 0},
    {"only spaces after the key", "btime   \nbtime 5\n", 0},
    // Only the space splits; a tab stays inside the piece.
    {"tab does not split", "btime\t1700000000\n", 0},
    {"tab inside the value", "btime 17\t5\n", ((1 * 10 + 7) * 10 + 217) * 10 + 5},
    // Every byte is folded modulo 256: '-' is 253, 'a' is 49, '\r' is 221.
    {"minus sign", "btime -1\n", 253 * 10 + 1},
    {"letter", "btime a\n", 49},
    {"carriage return", "btime 5\r\n", 5 * 10 + 221},
    {"high byte", "btime \xff\n", 0xff - 0x30},
    // The number wraps modulo 2^64.
    {"largest value", "btime 18446744073709551615\n", UINT64_MAX},
    {"2^64 wraps to 0", "btime 18446744073709551616\n", 0},
    {"2^64 + 1 wraps to 1", "btime 18446744073709551617\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::parse_boot_time_secs(c.text), c.expected);
  }
}

TEST(BootTime, ReadGivesZeroWhenStatCannotBeRead)
{
  ScopedTempDir dir;
  platform::SystemPaths paths;
  paths.proc_stat = dir / "missing";
  EXPECT_EQ(platform::read_boot_time_secs(paths), 0U);
  // A directory cannot be read as a file, so that path also yields 0 rather than an error.
  paths.proc_stat = dir.mkdir("a_directory");
  EXPECT_EQ(platform::read_boot_time_secs(paths), 0U);
  // The same paths object, pointed at a readable file, then gives the real boot time, so the zeros
  // above come from the unreadable paths alone.
  paths.proc_stat = dir.write("stat", k_real_stat);
  EXPECT_EQ(platform::read_boot_time_secs(paths), 1062191376U);
}

TEST(BootTime, StringIsLocalTimeWithOffset)
{
  struct Case
  {
    const char* name;
    const char* tz;
    std::optional<std::string> stat; // nothing: /proc/stat is missing
    std::string expected;
  };
  // POSIX TZ strings invert the offset sign: CST-8 is eight hours east of UTC and NST+3:30 three
  // and a half hours west, as the +0800 and -0330 offsets show.
  const Case cases[] = {
    {"epoch under UTC", "UTC", "btime 0\n", "1970-01-01T00:00:00+0000"},
    {"missing stat gives the epoch", "UTC", std::nullopt, "1970-01-01T00:00:00+0000"},
    {"no btime line gives the epoch east of UTC", "CST-8", "cpu 1\n", "1970-01-01T08:00:00+0800"},
    {"east of UTC crosses midnight", "CST-8", "btime 1700000000\n", "2023-11-15T06:13:20+0800"},
    {"west of UTC with minutes", "NST+3:30", "btime 1700000000\n", "2023-11-14T18:43:20-0330"},
    // Above 2^63 the count stands for an instant before the epoch.
    {"all bits set is one second before the epoch", "UTC", "btime 18446744073709551615\n",
     "1969-12-31T23:59:59+0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTz tz(c.tz);
    ScopedTempDir dir;
    platform::SystemPaths paths;
    // A missing file makes the read give 0, which formats as the epoch in the case's zone.
    paths.proc_stat = c.stat ? dir.write("stat", *c.stat) : dir / "missing";
    EXPECT_EQ(platform::boot_time_string(paths), c.expected);
  }
}

TEST(BootTime, StringOutsideTheDateRangeIsFatal)
{
  ScopedTz tz("UTC");
  ScopedTempDir dir;
  platform::SystemPaths paths;
  // i64::MAX and i64::MIN seconds lie far beyond year 262143 either way.
  for (const char* btime : {"9223372036854775807", "9223372036854775808"}) {
    SCOPED_TRACE(btime);
    paths.proc_stat = dir.write("stat", std::string("btime ") + btime + "\n");
    // The fatal error reaches the test as a util::FatalError exception, so its message can be
    // checked here.
    try {
      (void)platform::boot_time_string(paths);
      ADD_FAILURE() << "expected a fatal error";
    } catch (const util::FatalError& e) {
      EXPECT_EQ(e.message, "No such local time");
    }
  }
}

} // namespace
