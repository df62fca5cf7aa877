/*
 * Tests parse_proc_pid_stat on a captured kernel line and on generated lines. These cover names
 * with parentheses and spaces, a missing process id, too few fields, numbers that do not parse,
 * and separators other than one space. It also tests read_proc_pid_stat_at on invalid UTF-8,
 * missing files and files too large for the buffer.
 */
#include "monitor/proc_pid_stat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"
#include "stat_line.hpp"

namespace monitor {
namespace {

// Captured from a running machine.
constexpr std::string_view k_real_stat =
  "1 (process_api) S 0 0 0 0 -1 4194560 36873 10880820 0 501 591 1206 39244 6304 10 -10 51 0 51 80842752 4175 "
  "18446744073709551615 1 1 0 0 0 0 0 4096 1256 0 0 0 17 6 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

TEST(ParseProcPidStat, Cases)
{
  // 23 fields: the process id, the name and 21 after it, one short of rss.
  std::string short_by_one = stat_line("7", "a", "1", "2", "4", "3", 0);
  // Cutting at the last space drops the final field, so the 24-field line is left with 23.
  short_by_one.erase(short_by_one.rfind(' '));
  // The kernel writes one space between fields; other white space splits
  // them as well.
  const auto separated_by = [](std::string text, std::string_view separator) {
    // Only spaces after the last ")" are replaced, so the name keeps its own. The position moves
    // past the inserted separator, so a separator made of spaces is not replaced again.
    for (std::size_t pos = text.rfind(')'); (pos = text.find(' ', pos)) != std::string::npos;
         pos += separator.size()) {
      text.replace(pos, 1, separator);
    }
    return text;
  };
  const std::string plain = stat_line("42", "a b", "5", "6", "8", "7");
  struct Case
  {
    const char* name;
    std::string text;
    std::optional<ProcStat> expected;
  };
  // A leading "+" is dropped, so "+3" parses as 3, while "-2" and "4x" give 0. A byte outside
  // printable ASCII joins its field and spoils only that number.
  const Case cases[] = {
    {"real captured line", std::string(k_real_stat), ProcStat{"process_api", 591, 1206, 51, 4175}},
    {"name with ) and spaces", stat_line("42", "a) b (c", "5", "6", "8", "7"), ProcStat{"a) b (c", 5, 6, 8, 7}},
    {"name that looks like fields", stat_line("42", "x) S 1 2 3", "5", "6", "8", "7"),
     ProcStat{"x) S 1 2 3", 5, 6, 8, 7}},
    {"empty name", stat_line("42", "", "5", "6", "8", "7"), ProcStat{"", 5, 6, 8, 7}},
    {"a start time of 64 bits", stat_line("42", "a", "5", "6", "18446744073709551615", "7"),
     ProcStat{"a", 5, 6, 18446744073709551615U, 7}},
    {"exactly 24 fields", stat_line("7", "a", "1", "2", "4", "3", 0), ProcStat{"a", 1, 2, 4, 3}},
    {"23 fields", short_by_one, std::nullopt},
    // Without a process id every later field moves one place forward: the
    // start time is read from vsize (4096).
    {"no process id", stat_line(" ", "a", "1", "2", "4", "3", 1), ProcStat{"a", 2, 0, 4096, 0}},
    {"numbers that do not parse", stat_line("7", "a", "x", "-2", "4x", "+3"), ProcStat{"a", 0, 0, 0, 3}},
    {"runs of spaces", separated_by(plain, "   "), ProcStat{"a b", 5, 6, 8, 7}},
    {"tabs", separated_by(plain, "\t"), ProcStat{"a b", 5, 6, 8, 7}},
    {"line feeds", separated_by(plain, "\n"), ProcStat{"a b", 5, 6, 8, 7}},
    {"an em space (U+2003)", separated_by(plain, "\u2003"), ProcStat{"a b", 5, 6, 8, 7}},
    // A control character or a letter beyond ASCII is part of its field.
    {"a control character in utime", stat_line("42", "a", "5\x01", "6", "8", "7"), ProcStat{"a", 0, 6, 8, 7}},
    {"a control character after rss", stat_line("42", "a", "5", "6", "8", "7\x01"), ProcStat{"a", 5, 6, 8, 0}},
    {"a letter beyond ASCII after rss", stat_line("42", "a", "5", "6", "8", "7\u00e9", 0), ProcStat{"a", 5, 6, 8, 0}},
    {"23 fields and a trailing space", short_by_one + " \n", std::nullopt},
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

// One buffer serves every read. The "large" file's name alone fills k_stat_buffer_size bytes, so
// one read fills the buffer and the file gives nothing, as does a missing file.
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
  // A directory descriptor for the *_at reads, closed at the end of the test.
  const int dir_fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  ProcStatBuffer buffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("stat", stat_line("1", c.comm, "1", "2", "4", "3"));
    EXPECT_EQ(read_proc_pid_stat_at(dir_fd, "stat", buffer), (ProcStat{c.expected_comm, 1, 2, 4, 3}));
  }
  // Unreadable, or too large to be a stat file.
  dir.write("large", stat_line("1", std::string(k_stat_buffer_size, 'x'), "1", "2", "4", "3"));
  EXPECT_FALSE(read_proc_pid_stat_at(dir_fd, "missing", buffer));
  EXPECT_FALSE(read_proc_pid_stat_at(dir_fd, "large", buffer));
  ::close(dir_fd);
}

} // namespace
} // namespace monitor
