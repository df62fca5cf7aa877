#include "boot/reporters.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_stdout.hpp"
#include "scoped_temp_dir.hpp"
#include "util/fs.hpp"

namespace {

std::string write_script(const ScopedTempDir& dir, const std::string& name, const std::string& body, mode_t mode)
{
  const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

std::vector<std::string> sorted_lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string run_and_capture(const std::string& reporters, const std::string& document)
{
  return capture_stdout([&] { boot::run_reporters(reporters, document); });
}

TEST(Reporters, RunsEveryRegularFileAndReportsHowItEnded)
{
  ScopedTempDir dir;
  const std::string reporters = dir.mkdir("reporters");
  const std::string document = dir.write("log.json", "{}");
  write_script(dir, "reporters/exit3", "exit 3", 0755);
  write_script(dir, "reporters/killed", "kill -KILL $$", 0755);
  // One of the C library's own real-time signals: the reporter must not
  // have it ignored.
  write_script(dir, "reporters/rt_signal", "kill -32 $$", 0755);
  write_script(dir, "reporters/not_executable", "exit 0", 0644);
  // Run like any other file: no name filter, links followed.
  write_script(dir, "reporters/.hidden~", "exit 4", 0755);
  const std::string real = write_script(dir, "elsewhere/real", "exit 5", 0755);
  ASSERT_EQ(::symlink(real.c_str(), (reporters + "/link").c_str()), 0);
  // Skipped: a directory and a link that leads nowhere.
  dir.mkdir("reporters/subdir");
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (reporters + "/dangling").c_str()), 0);

  const std::string out = run_and_capture(reporters, document);

  const std::string prefix = "reporter \"" + reporters + "/";
  std::vector<std::string> expected = {
    prefix + "exit3\" exited: exit status: 3",
    prefix + "killed\" exited: signal: 9 (SIGKILL)",
    prefix + "rt_signal\" exited: signal: 32",
    prefix + "not_executable\" exited: exit status: 126",
    prefix + ".hidden~\" exited: exit status: 4",
    prefix + "link\" exited: exit status: 5",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_lines(out), expected);
}

TEST(Reporters, PathsReachTheReporterUnexpanded)
{
  ScopedTempDir dir;
  // Spaces, quotes, "$(...)" and backquotes in both the reporter's path and
  // the document's: bash must run exactly this file with exactly this path.
  const std::string reporters = dir.mkdir("report ers");
  const std::string received = dir / "received";
  const std::string name = "it's a $(touch pwned) `id` reporter";
  write_script(dir, "report ers/" + name, "printf '%s\\n' \"$#\" \"$1\" >'" + received + "'", 0755);
  const std::string document = dir.write("entry \"$HOME\" $(id) 'x'/log.json", "{}");

  const std::string out = run_and_capture(reporters, document);

  EXPECT_EQ(out, "reporter \"" + reporters + "/it\\'s a $(touch pwned) `id` reporter\" exited: exit status: 0\n");
  auto args = util::read_file(received);
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(*args, "1\n" + document + "\n");
  EXPECT_FALSE(util::stat_path("pwned").has_value());
}

TEST(Reporters, MissingDirectoryRunsNothing)
{
  ScopedTempDir dir;
  EXPECT_EQ(run_and_capture(dir / "missing", dir / "log.json"), "");
  // A file where the directory should be cannot be listed either.
  EXPECT_EQ(run_and_capture(dir.write("file", "exit 1"), dir / "log.json"), "");
}

} // namespace
