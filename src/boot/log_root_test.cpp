/*
 * Tests for the log root helpers: the dirty-boot decision and its reading from the flag file,
 * making the private log directory, and choosing and removing old log entries. Each filesystem
 * test works inside a ScopedTempDir and points SystemPaths at paths in it, so the machine's own
 * log directory and boot time are never read. Table tests run each case under SCOPED_TRACE so a
 * failure names its case. The pruning cases derive their path lists from one base list of eleven
 * names, reordered or extended.
 */
#include "boot/log_root.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_stdout.hpp"
#include "platform/system_paths.hpp"
#include "scoped_temp_dir.hpp"
#include "scoped_tz.hpp"
#include "util/fatal.hpp"

namespace {

// Keeps the special bits (07777, not 0777), so a sticky bit left behind would show in the
// comparison; a failing stat is recorded as a test failure naming the path.
mode_t mode_of(const std::string& path)
{
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// System paths whose log directory is `var_log`, so that no test ever looks
// at the machine's own.
platform::SystemPaths with_var_log(const std::string& var_log)
{
  platform::SystemPaths paths;
  paths.var_log = var_log;
  return paths;
}

// `count` names of the boot time form, a day apart, oldest first.
std::vector<std::string> entry_names(int count)
{
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // The day is padded to two digits, so the names sort by bytes in the same order as by date: i
    // = 0 gives "2024-01-01T08:00:00+0000" and i = 9 gives "2024-01-10T08:00:00+0000".
    names.push_back("2024-01-" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "T08:00:00+0000");
  }
  return names;
}

TEST(LastBoot, DecisionTable)
{
  // k_now is the current boot time of most cases; k_too_close is the reason expected whenever the
  // two instants lie less than ten seconds apart.
  constexpr std::string_view k_now = "2024-03-01T10:00:00+0000";
  constexpr std::string_view k_too_close = "last boot time is too close to this boot time";
  struct Case
  {
    const char* name;
    std::optional<std::string_view> flag;
    std::string_view current;
    bool dirty;
    std::string_view reason_or_flag_text; // the clean reason, or the flag text when dirty
  };
  // The boundary rows pin the window: decide_last_boot calls a distance too close only strictly
  // between -10 and 10, so 9 s either way is clean and 10 s either way is dirty. "18:00:00+0800"
  // is 10:00:00 UTC, the same instant as k_now, while "10:00:00+0800" is eight hours earlier and
  // so dirty.
  const Case cases[] = {
    {"no flag", std::nullopt, k_now, false, "no dirty-boot"},
    {"same time", k_now, k_now, false, k_too_close},
    {"9 s before", "2024-03-01T09:59:51+0000", k_now, false, k_too_close},
    {"9 s after", "2024-03-01T10:00:09+0000", k_now, false, k_too_close},
    {"10 s before", "2024-03-01T09:59:50+0000", k_now, true, "2024-03-01T09:59:50+0000"},
    {"10 s after", "2024-03-01T10:00:10+0000", k_now, true, "2024-03-01T10:00:10+0000"},
    {"a day before", "2024-02-29T10:00:00+0000", k_now, true, "2024-02-29T10:00:00+0000"},
    // Offsets are applied: each text stands for an instant.
    {"same instant, other offset", "2024-03-01T18:00:00+0800", k_now, false, k_too_close},
    {"same instant, negative offset", "2024-03-01T04:30:00-0530", k_now, false, k_too_close},
    {"same instant, offset with a colon", "2024-03-01T18:00:00+08:00", k_now, false, k_too_close},
    {"same wall time, other offset", "2024-03-01T10:00:00+0800", k_now, true, "2024-03-01T10:00:00+0800"},
    {"offset, 10 s apart", "2024-03-01T18:00:10+0800", k_now, true, "2024-03-01T18:00:10+0800"},
    {"current time with an offset", "2024-03-01T10:00:00+0000", "2024-03-01T11:00:05+0100", false, k_too_close},
    // White space around the text is ignored, also in the printed text.
    {"trailing newline", "2024-03-01T10:00:05+0000\n", k_now, false, k_too_close},
    {"surrounding white space", " \t2024-02-01T10:00:00+0000 \r\n", k_now, true, "2024-02-01T10:00:00+0000"},
    {"no-break space", "\u00a02024-02-01T10:00:00+0000\u00a0", k_now, true, "2024-02-01T10:00:00+0000"},
    // Anything else is no boot time.
    {"empty flag", "", k_now, false, "parse datetime error"},
    {"only white space", " \n", k_now, false, "parse datetime error"},
    {"garbage", "not a date", k_now, false, "parse datetime error"},
    {"trailing garbage", "2024-03-01T09:00:00+0000x", k_now, false, "parse datetime error"},
    {"inner space", "2024-03-01T09:00:00 +0000", k_now, false, "parse datetime error"},
    {"no offset", "2024-03-01T09:00:00", k_now, false, "parse datetime error"},
    {"two boot times", "2024-03-01T09:00:00+0000\n2024-03-01T08:00:00+0000", k_now, false, "parse datetime error"},
    {"current time unparsable", "2024-03-01T09:00:00+0000", "garbage", false, "parse datetime error"},
    // The widest distance the date range allows.
    {"ends of the date range", "-262144-01-01T00:00:00+0000", "+262143-12-31T23:59:59+0000", true,
     "-262144-01-01T00:00:00+0000"},
  };
  // A dirty result is checked by its flag text and a clean one by its reason; the other field is
  // not compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const boot::LastBoot last = boot::decide_last_boot(c.flag, c.current);
    EXPECT_EQ(last.dirty, c.dirty);
    EXPECT_EQ(c.dirty ? last.flag_text : last.clean_reason, c.reason_or_flag_text);
  }
}

TEST(LastBoot, UnreadableFlagIsNoDirtyBoot)
{
  // Pins the time zone so the boot time string made from the btime seconds does not depend on the
  // machine's zone.
  ScopedTz utc("UTC");
  ScopedTempDir dir;
  platform::SystemPaths paths;
  paths.proc_stat = dir.write("proc_stat", "btime 1709287200\n"); // 2024-03-01T10:00:00+0000
  // A root that does not exist and a root without a flag file both give the reason for an absent
  // flag.
  EXPECT_EQ(boot::read_last_boot(dir / "missing root", paths).clean_reason, "no dirty-boot");
  EXPECT_EQ(boot::read_last_boot(dir.path(), paths).clean_reason, "no dirty-boot");

  const std::string not_utf8 = dir.mkdir("not_utf8");
  dir.write("not_utf8/dirty-boot", "2024-01-01T10:00:00+0000\xff");
  // The flag's bytes are not UTF-8, so read_file_utf8 fails and the flag counts as absent rather
  // than as a parse error.
  EXPECT_EQ(boot::read_last_boot(not_utf8, paths).clean_reason, "no dirty-boot");

  const std::string a_directory = dir.mkdir("a_directory");
  dir.mkdir("a_directory/dirty-boot");
  // A directory in the flag's place cannot be read as a file, so it too is no flag.
  EXPECT_EQ(boot::read_last_boot(a_directory, paths).clean_reason, "no dirty-boot");

  const std::string dirty = dir.mkdir("dirty");
  dir.write("dirty/dirty-boot", "2024-01-01T10:00:00+0000");
  // Two months before the boot time from proc_stat, far beyond ten seconds, so the previous boot
  // is dirty and the flag text comes back as written.
  const boot::LastBoot last = boot::read_last_boot(dirty, paths);
  EXPECT_TRUE(last.dirty);
  EXPECT_EQ(last.flag_text, "2024-01-01T10:00:00+0000");

  const std::string close = dir.mkdir("close");
  dir.write("close/dirty-boot", "2024-03-01T10:00:09+0000\n");
  // Nine seconds after this boot; the trailing line feed is trimmed before parsing, so the
  // distance alone decides.
  EXPECT_EQ(boot::read_last_boot(close, paths).clean_reason, "last boot time is too close to this boot time");

  // Without a readable flag the boot time is not even looked at, so a boot
  // time outside the calendar does not end the run here.
  dir.write("proc_stat", "btime 99999999999999999\n");
  // The flag-less root returns before boot_time_string is called, so the out-of-range btime is
  // never read.
  EXPECT_EQ(boot::read_last_boot(dir.path(), paths).clean_reason, "no dirty-boot");
  // With a readable flag the boot time must be taken, and the out-of-range btime ends in
  // util::fatal, which throws FatalError here.
  EXPECT_THROW(boot::read_last_boot(dirty, paths), util::FatalError);
}

TEST(PrepareLogDir, MakesAPrivateDirectory)
{
  ScopedTempDir dir;
  // The system log directory is a path inside the temp dir that is never created, so none of the
  // paths below is taken for it.
  const platform::SystemPaths paths = with_var_log(dir / "var-log");
  // Created with its parents, 0700 whatever the umask allows.
  const mode_t old_umask = ::umask(0077);
  // Two missing parents and a space in the last name: create_dir_all makes all three levels.
  const std::string nested = dir / "a/b/log root";
  EXPECT_TRUE(boot::prepare_log_dir(nested, paths).has_value());
  ::umask(old_umask);
  EXPECT_EQ(mode_of(nested), 0700U);

  const std::string open = dir.mkdir("open");
  ::chmod(open.c_str(), 0755);
  EXPECT_TRUE(boot::prepare_log_dir(open, paths).has_value());
  // 0755 differs from 0700 in the low nine bits, so set_permissions runs and tightens it.
  EXPECT_EQ(mode_of(open), 0700U);

  // Special bits are outside mode & 0777 and reset with the change.
  const std::string sticky = dir.mkdir("sticky");
  ::chmod(sticky.c_str(), 01777);
  // 01777 & 0777 is 0777, not 0700, so the mode is set, and that also clears the sticky bit.
  EXPECT_TRUE(boot::prepare_log_dir(sticky, paths).has_value());
  EXPECT_EQ(mode_of(sticky), 0700U);

  // A link to a directory is followed: the target becomes private.
  const std::string target = dir.mkdir("target");
  ::chmod(target.c_str(), 0750);
  const std::string link = dir / "link";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  // stat_path follows the link, so both the mode check and the change reach the target directory.
  EXPECT_TRUE(boot::prepare_log_dir(link, paths).has_value());
  EXPECT_EQ(mode_of(target), 0700U);
}

TEST(PrepareLogDir, LeavesTheSystemLogDirAloneHoweverSpelled)
{
  ScopedTempDir dir;
  // This directory plays the system's log directory at 0755; every spelling below must leave that
  // mode as it is.
  const std::string var_log = dir.mkdir("var/log");
  const platform::SystemPaths paths = with_var_log(var_log);
  ::chmod(var_log.c_str(), 0755);
  const std::string link = dir / "log-link";
  ASSERT_EQ(::symlink(var_log.c_str(), link.c_str()), 0);
  // None of these texts equals "/var/log", yet each names the same device and inode, so
  // is_system_log_dir returns before any mode change. The last two resolve only after
  // create_dir_all has made "new" or "a/b", which is why prepare_log_dir looks the path up again
  // after creating it.
  const std::string spellings[] = {
    var_log + "/", dir.path() + "//var/log", dir.path() + "/var//log", var_log + "/.", link,
    // Through directories that the preparation itself creates on the way.
    var_log + "/new/..", var_log + "/a/b/../..",
  };
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(boot::prepare_log_dir(spelling, paths).has_value());
    // Checked after every spelling, so a change by any one of them fails at that case.
    EXPECT_EQ(mode_of(var_log), 0755U);
  }
  // A directory below it is the daemon's own.
  const std::string below = var_log + "/vell-kor";
  // A directory below it has its own inode, so it is created and made 0700 while its parent stays
  // at 0755.
  EXPECT_TRUE(boot::prepare_log_dir(below, paths).has_value());
  EXPECT_EQ(mode_of(below), 0700U);
  EXPECT_EQ(mode_of(var_log), 0755U);
}

TEST(PrepareLogDir, RefusesWhatIsNoDirectory)
{
  ScopedTempDir dir;
  const platform::SystemPaths paths = with_var_log(dir / "var-log");
  const std::string file = dir.write("file", "x");
  const std::string dangling = dir / "dangling";
  // The lookup through the link fails with "not found", yet the link's own name exists, so
  // creating a directory at that path fails.
  ASSERT_EQ(::symlink((dir / "nowhere/deeper").c_str(), dangling.c_str()), 0);
  struct Case
  {
    const char* name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
    {"regular file", file, "cannot prepare log dir"},
    // The lookup fails with "not a directory", not with "not found".
    {"below a regular file", file + "/sub", "cannot prepare log dir"},
    // Not found, so creation is tried, and its error is returned.
    {"dangling link", dangling, "File exists (os error 17)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = boot::prepare_log_dir(c.path, paths);
    ASSERT_FALSE(r.has_value());
    // The first two cases fail before any creation with the fixed message; the dangling link
    // returns the creation's own OS error unchanged.
    EXPECT_EQ(r.error().display(), c.expected);
  }
}

TEST(Pruning, KeepsTheKeptEntriesAndTheGreatestNamesByBytes)
{
  struct Case
  {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> kept;
    std::vector<std::string> removed;
  };
  const auto eleven = [] {
    std::vector<std::string> paths;
    for (const auto& name : entry_names(11)) {
      paths.push_back("/r/" + name);
    }
    // Reverses the last eight names, so entries_to_prune must sort and cannot rely on the order it
    // is given.
    std::reverse(paths.begin() + 3, paths.end());
    return paths;
  }();
  // A boot whose clock was behind names its entry below all the others.
  const std::string behind_entry = "/r/2000-01-01T00:00:00+0000";
  // Twelve entries; the added name sorts below every 2024 name.
  const auto behind = [&] {
    std::vector<std::string> paths = eleven;
    paths.push_back(behind_entry);
    return paths;
  }();
  // The clock was then stepped, and the flag names another entry of the
  // same boot, made by an earlier run.
  const std::string flag_entry = "/r/2000-01-01T00:01:00+0000";
  // Thirteen entries, two of them named below all others.
  const auto behind_twice = [&] {
    std::vector<std::string> paths = behind;
    paths.push_back(flag_entry);
    return paths;
  }();
  // Ten places in all. With "the kept one the oldest", entry 01 takes one place and entries 02 to
  // 11 compete for the nine others, so 02 goes. A kept path not among the entries erases nothing
  // and takes no place, so twelve entries leave ten others and the two lowest go. In the odd
  // names, "-0100" sorts above "+0000" and "+10000" sorts below every name that starts with '2',
  // so those two are the lowest.
  const Case cases[] = {
    {"none", {}, {}, {}},
    {"ten", std::vector<std::string>(eleven.begin(), eleven.begin() + 10), {}, {}},
    {"eleven, shuffled", eleven, {}, {"/r/2024-01-01T08:00:00+0000"}},
    {"eleven, the kept one the newest", eleven, {"/r/2024-01-11T08:00:00+0000"}, {"/r/2024-01-01T08:00:00+0000"}},
    {"eleven, the kept one the oldest", eleven, {"/r/2024-01-01T08:00:00+0000"}, {"/r/2024-01-02T08:00:00+0000"}},
    {"twelve, the kept one named by a clock behind", behind, {behind_entry},
     {"/r/2024-01-02T08:00:00+0000", "/r/2024-01-01T08:00:00+0000"}},
    {"the kept one not among them", behind, {"/r/1990-01-01T00:00:00+0000"},
     {"/r/2024-01-01T08:00:00+0000", behind_entry}},
    {"thirteen, two kept ones behind", behind_twice, {behind_entry, flag_entry},
     {"/r/2024-01-03T08:00:00+0000", "/r/2024-01-02T08:00:00+0000", "/r/2024-01-01T08:00:00+0000"}},
    {"one entry kept twice takes one place", behind, {behind_entry, behind_entry},
     {"/r/2024-01-02T08:00:00+0000", "/r/2024-01-01T08:00:00+0000"}},
    // Bytes decide: '+' (0x2b) sorts before '-' (0x2d), a sign before a digit,
    // and a name after every proper prefix of itself.
    {"twelve with odd names",
     {"/r/2024-01-01T08:00:00+0000", "/r/2024-01-01T08:00:00-0100", "/r/+10000-01-01T00:00:00+0000",
      "/r/2024-01-02T00:00:00+0000", "/r/2024-01-03T00:00:00+0000", "/r/2024-01-04T00:00:00+0000",
      "/r/2024-01-05T00:00:00+0000", "/r/2024-01-06T00:00:00+0000", "/r/2024-01-07T00:00:00+0000",
      "/r/2024-01-08T00:00:00+0000", "/r/2024-01-08T00:00:00+00001", "/r/2024-01-09T00:00:00+0000"},
     {},
     {"/r/2024-01-01T08:00:00+0000", "/r/+10000-01-01T00:00:00+0000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // c.paths is copied into the by-value parameter, so every case starts from its list as
    // written.
    EXPECT_EQ(boot::entries_to_prune(c.paths, c.kept), c.removed);
  }
}

TEST(Pruning, RemovesOnlyOldLogEntries)
{
  ScopedTempDir dir;
  const std::string root = dir.mkdir("log");
  for (const auto& name : entry_names(11)) {
    // Each entry holds a file, so removing one means removing a directory that is not empty.
    dir.write("log/" + name + "/log.json", "{}");
  }
  dir.mkdir("log/journal");                         // not an entry: another program's directory
  dir.mkdir("log/1999-01-01T00:00:00+0000.old");    // not an entry: trailing text
  // The flag file's name does not parse as a boot time, so it is never an entry.
  dir.write("log/dirty-boot", "2024-01-11T08:00:00+0000");
  // This name parses and would be the oldest, but is_directory fails on a regular file, so it
  // stays.
  dir.write("log/1990-01-01T00:00:00+0000", "a file named like an entry");

  // No kept entries: the ten newest of the eleven stay and only entry 01 is removed, its path
  // printed quoted.
  const std::string out = capture_stdout([&] { boot::prune_log_entries(root, {}); });

  EXPECT_EQ(out, "removed \"" + root + "/2024-01-01T08:00:00+0000\"\n");
  auto listing = util::list_dir(root);
  ASSERT_TRUE(listing.has_value());
  std::vector<std::string> left;
  for (const auto& entry : listing->entries) {
    left.push_back(entry.name);
  }
  // Both lists are sorted, so the comparison does not depend on the order in which list_dir
  // returns names.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = entry_names(11);
  expected.erase(expected.begin());
  expected.insert(expected.end(), {"1990-01-01T00:00:00+0000", "1999-01-01T00:00:00+0000.old", "dirty-boot", "journal"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST(Pruning, RemovesALinkButNotItsTarget)
{
  ScopedTempDir dir;
  const std::string root = dir.mkdir("log");
  const std::vector<std::string> names = entry_names(11);
  // Starts at 1, leaving the oldest name free for the link.
  for (std::size_t i = 1; i < names.size(); ++i) {
    dir.mkdir("log/" + names[i]);
  }
  // The oldest entry is a link to a directory outside the log root.
  const std::string target = dir.write("elsewhere/keep.txt", "keep");
  const std::string link = root + "/" + names[0];
  // The link points at a directory, so is_directory follows it and it counts as the oldest entry.
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), link.c_str()), 0);
  // Links that lead to no directory are no entries.
  const std::string dangling = root + "/2000-01-01T00:00:00+0000";
  // Both links sort below every 2024 name, so they would be removed first if they counted as
  // entries.
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
  const std::string to_file = root + "/2000-01-02T00:00:00+0000";
  ASSERT_EQ(::symlink(target.c_str(), to_file.c_str()), 0);

  // Only the link is reported as removed; the two links that do not lead to a directory are never
  // considered.
  EXPECT_EQ(capture_stdout([&] { boot::prune_log_entries(root, {}); }), "removed \"" + link + "\"\n");

  struct stat st = {};
  // lstat on the link now fails, while the file behind it still exists: the link itself was
  // removed, not its target.
  EXPECT_NE(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(util::is_regular_file(target));
  EXPECT_EQ(::lstat(dangling.c_str(), &st), 0);
  EXPECT_EQ(::lstat(to_file.c_str(), &st), 0);
}

TEST(Pruning, UnlistableLogRootIsFatal)
{
  ScopedTempDir dir;
  // A try block rather than EXPECT_THROW, so the message text can be checked as well.
  try {
    boot::prune_log_entries(dir / "missing", {});
    ADD_FAILURE() << "expected a fatal error";
  } catch (const util::FatalError& e) {
    // The OS error from listing a directory that does not exist, with the prefix that
    // prune_log_entries adds.
    EXPECT_EQ(e.message, "clean log entries: No such file or directory (os error 2)");
  }
}

} // namespace
