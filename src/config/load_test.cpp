/*
 * Tests config::load and its helpers against real files, each test or case in a fresh
 * ScopedTempDir so no file leaks from one to another. load_capturing and load_failing run load
 * with standard output captured, so each test checks both the returned Config and the "Loading
 * config file" lines. load_failing relies on util::fatal surfacing as a util::FatalError it can
 * catch. k_monitor_a and k_monitor_b hold monitor settings in table and array form, and monitor_a
 * and monitor_b build the records they must parse into.
 */
#include "config/load.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"
#include "util/fatal.hpp"

using config::Config;

namespace {

// The table form with all eleven keys, pressure_log_steps included, so the parsed record keeps the
// steps [7] instead of the default ones; the two thresholds are written as integers yet must come
// out as 80.0 and 85.0.
const std::string k_monitor_a = "[moniter_config]\n"
                                "cpu_total_threshold = 80\nmemory_threshold = 85\nlog_interval_seconds = 60\n"
                                "log_format = 'json'\nlog_directory = '/a'\narchive_weeks = 4\ntop_interval_ms = 500\n"
                                "top_number = 5\nmonitoring_interval_ms = 1000\ncache_mb = 256\n"
                                "pressure_log_steps = [7]\n";

// The same settings in another directory and without their own steps.
const std::string k_monitor_b = "moniter_config = [1, 2, 3, 'text', '/b', 5, 6, 7, 8, 9]\n";

config::MonitorConfig monitor_a()
{
  // Values in MonitorConfig field order, which is also the key order of k_monitor_a and the
  // element order of k_monitor_b.
  return {80.0, 85.0, 60, "json", "/a", 4, 500, 5, 1000, 256, {7}};
}

config::MonitorConfig monitor_b()
{
  // k_monitor_b has ten elements, so the eleventh field is never set and finish fills it with
  // default_pressure_log_steps.
  return {1.0, 2.0, 3, "text", "/b", 5, 6, 7, 8, 9, config::default_pressure_log_steps()};
}

struct Loaded
{
  Config config;
  std::string out; // what load() printed
};

// Capture starts before load runs, so every drop-in line it prints lands in out; an empty out
// means no drop-in was read.
Loaded load_capturing(const std::string& path)
{
  testing::internal::CaptureStdout();
  Config config = config::load(path);
  return {std::move(config), testing::internal::GetCapturedStdout()};
}

// The fatal message of a load that must fail, and what it printed first.
struct Failed
{
  std::string message;
  std::string out;
};

Failed load_failing(const std::string& path)
{
  testing::internal::CaptureStdout();
  try {
    config::load(path);
  } catch (const util::FatalError& e) {
    return {e.message, testing::internal::GetCapturedStdout()};
  }
  // Reached only when load returned normally: the test is marked failed, and the capture is still
  // collected so it does not stay open for later tests.
  ADD_FAILURE() << "load did not fail";
  return {"", testing::internal::GetCapturedStdout()};
}

} // namespace

TEST(ConfigLoad, DropInDirectory)
{
  struct Case
  {
    const char* path;
    const char* dir;
  };
  // For "dir//cfg//" the trailing slashes go, the name is "cfg", and the parent "dir//" loses its
  // slashes, so "dir" joined with "cfg.d" gives "dir/cfg.d". Paths whose last component is no name
  // ("/", "a/..", "..", "") keep their whole text and get ".d" below it.
  const Case cases[] = {
    {"/tmp/x.toml", "/tmp/x.toml.d"},
    {"/etc/vell-kor/vell-kor-tessard.toml", "/etc/vell-kor/vell-kor-tessard.toml.d"},
    {"x.toml", "x.toml.d"},
    {"/x", "/x.d"},
    {"cfg/", "cfg.d"},
    {"dir//cfg//", "dir/cfg.d"},
    {"dir/cfg/.", "dir/cfg.d"},
    {"/", "/.d"},
    {"a/..", "a/../.d"},
    {"..", "../.d"},
    {"", ".d"},
    {"d/\xff.toml", "d/\xEF\xBF\xBD.toml.d"},
    {"\xff/x", "\xff/x.d"}, // only the last component is made valid text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(config::drop_in_dir(c.path), c.dir);
  }
}

TEST(ConfigLoad, TomlExtension)
{
  // "..toml" and "a..toml" have their last dot past position 0, so the "toml" after it counts;
  // ".toml" has its only dot at 0, and ".." is refused by name although its last dot is at 1.
  for (const char* name : {"10-monitor.toml", "a.b.toml", "..toml", "a..toml"}) {
    EXPECT_TRUE(config::has_toml_extension(name)) << name;
  }
  for (const char* name : {".toml", "a.TOML", "a.toml.bak", "toml", "a.toml.", "a.tomll", "..", "a"}) {
    EXPECT_FALSE(config::has_toml_extension(name)) << name;
  }
}

TEST(ConfigLoad, IoErrorDescription)
{
  // from_errno takes both the display text and the kind from the OS error number; a custom error
  // displays only its message.
  EXPECT_EQ(config::describe_io_error(util::IoError::from_errno(EACCES)),
            "Permission denied (os error 13), error kind: permission denied");
  EXPECT_EQ(config::describe_io_error(
              util::IoError::custom(util::IoErrorKind::InvalidData, "stream did not contain valid UTF-8")),
            "stream did not contain valid UTF-8, error kind: invalid data");
}

// Neither c.toml nor c.toml.d exists: the built-in Config comes back and nothing is printed, since
// only drop-in reads print.
TEST(ConfigLoad, NoFilesGiveBuiltInConfiguration)
{
  ScopedTempDir tmp;
  const auto loaded = load_capturing(tmp / "missing.toml");
  EXPECT_EQ(loaded.config, Config{});
  EXPECT_EQ(loaded.out, "");
}

TEST(ConfigLoad, MainFileAlone)
{
  ScopedTempDir tmp;
  // Nothing is printed for the main file even when it is read and used.
  const std::string path = tmp.write("c.toml", "log_root_path = '/l'\n[kernel_module_configs.m]\np = 'v'\n" + k_monitor_a);
  const auto loaded = load_capturing(path);
  Config expected;
  expected.log_root_path = "/l";
  expected.kernel_module_configs["m"]["p"] = "v";
  expected.moniter_config = monitor_a();
  EXPECT_EQ(loaded.config, expected);
  EXPECT_EQ(loaded.out, "");
}

TEST(ConfigLoad, BrokenMainFileGivesWayWholeAndDropInsStillApply)
{
  struct Case
  {
    const char* name;
    std::string main;
  };
  // Each case holds or starts with a valid log_root_path, yet the expected Config has none: the
  // main file is dropped whole, while the drop-in's monitor settings still apply. The "not UTF-8"
  // case fails while reading, the others while parsing.
  const Case cases[] = {
    {"syntax error", "log_root_path = '/l'\nreporters = \n"},
    {"wrong type", "reporters = '/r'\nlog_root_path = 5\n"},
    {"integer parameter", "log_root_path = '/l'\n[kernel_module_configs.vellkor]\nlevel = 3\n"},
    {"incomplete monitor settings", "log_root_path = '/l'\n[moniter_config]\nmemory_threshold = 1\n"},
    {"not UTF-8", "log_root_path = '/l\xff'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory per case, so one case's main file or drop-in never reaches the next.
    ScopedTempDir tmp;
    const std::string path = tmp.write("c.toml", c.main);
    const std::string drop_in = tmp.write("c.toml.d/m.toml", k_monitor_b);
    const auto loaded = load_capturing(path);
    Config expected;
    expected.moniter_config = monitor_b();
    EXPECT_EQ(loaded.config, expected);
    EXPECT_EQ(loaded.out, "Loading config file: " + drop_in + "\n");
  }
}

// Reading a directory as the main file fails, and that failure too gives the built-in Config.
TEST(ConfigLoad, MainFileThatIsADirectoryGivesWay)
{
  ScopedTempDir tmp;
  EXPECT_EQ(load_capturing(tmp.mkdir("c.toml")).config, Config{});
}

TEST(ConfigLoad, DropInReplacesMonitorSettingsWhole)
{
  ScopedTempDir tmp;
  const std::string path = tmp.write("c.toml", "log_root_path = '/l'\n" + k_monitor_a);
  // The drop-in's other keys are parsed and dropped; a drop-in without
  // monitor settings changes nothing, whatever the listing order.
  const std::string with = tmp.write("c.toml.d/20-with.toml", "log_root_path = '/ignored'\n" + k_monitor_b);
  const std::string without = tmp.write("c.toml.d/10-without.toml", "reporters = '/ignored'\n");
  const std::string empty = tmp.write("c.toml.d/30-empty.toml", "");
  const auto loaded = load_capturing(path);
  Config expected;
  expected.log_root_path = "/l";
  expected.moniter_config = monitor_b(); // the main file's steps [7] are not kept
  EXPECT_EQ(loaded.config, expected);
  // Listing order is not fixed, so each line is only searched for; matching the total size as well
  // shows that nothing else was printed and no file was read twice.
  std::size_t expected_size = 0;
  for (const auto& file : {with, without, empty}) {
    const std::string line = "Loading config file: " + file + "\n";
    EXPECT_NE(loaded.out.find(line), std::string::npos) << file;
    expected_size += line.size();
  }
  EXPECT_EQ(loaded.out.size(), expected_size) << loaded.out;
}

TEST(ConfigLoad, OnlyRegularTomlFilesAreRead)
{
  ScopedTempDir tmp;
  // The main file is never written, so moniter_config can come only from the one readable drop-in.
  const std::string path = tmp / "c.toml";
  // Every file that must be skipped would end the run if it were read.
  const std::string broken = "this is not TOML";
  const std::string read = tmp.write("c.toml.d/a.toml", k_monitor_b);
  // Each of these is skipped for its own reason: no extension (its dot at position 0), "TOML" in
  // capitals, another last extension, a ".conf" name, a directory named like a TOML file whose
  // inner file is never listed, a dangling link, a link to a directory, and a link to a regular
  // file whose own name lacks ".toml".
  tmp.write("c.toml.d/.toml", broken);
  tmp.write("c.toml.d/b.TOML", broken);
  tmp.write("c.toml.d/c.toml.bak", broken);
  tmp.write("c.toml.d/d.conf", broken);
  tmp.write("c.toml.d/e.toml/inner.toml", broken);
  const std::string outside = tmp.write("elsewhere.conf", broken);
  ASSERT_EQ(::symlink((tmp / "nowhere").c_str(), (tmp / "c.toml.d/dangling.toml").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "c.toml.d/e.toml").c_str(), (tmp / "c.toml.d/to-dir.toml").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (tmp / "c.toml.d/to-broken.conf").c_str()), 0);

  const auto loaded = load_capturing(path);
  EXPECT_EQ(loaded.config.moniter_config, monitor_b());
  EXPECT_EQ(loaded.out, "Loading config file: " + read + "\n");
}

TEST(ConfigLoad, LinksAreFollowed)
{
  ScopedTempDir tmp;
  const std::string target = tmp.write("real/settings.conf", k_monitor_b);
  tmp.mkdir("real.d");
  // The link's own name decides the extension; its target ends in ".conf" and is still read.
  ASSERT_EQ(::symlink(target.c_str(), (tmp / "real.d/m.toml").c_str()), 0);
  // The drop-in directory itself may be a link as well.
  ASSERT_EQ(::symlink((tmp / "real.d").c_str(), (tmp / "c.toml.d").c_str()), 0);

  const auto loaded = load_capturing(tmp / "c.toml");
  EXPECT_EQ(loaded.config.moniter_config, monitor_b());
  // The printed path is the one under c.toml.d, not the path of the link's target.
  EXPECT_EQ(loaded.out, "Loading config file: " + (tmp / "c.toml.d/m.toml") + "\n");
}

TEST(ConfigLoad, DropInPathThatIsAFileIsIgnored)
{
  ScopedTempDir tmp;
  // A regular file in the drop-in directory's place fails is_directory and is ignored, though its
  // content would be valid settings.
  tmp.write("c.toml.d", k_monitor_b);
  const auto loaded = load_capturing(tmp / "c.toml");
  EXPECT_EQ(loaded.config, Config{});
  EXPECT_EQ(loaded.out, "");
}

TEST(ConfigLoad, BrokenDropInIsFatal)
{
  struct Case
  {
    const char* name;
    std::string content;
    std::vector<std::string> in_message;
  };
  // The record error shows the byte range worked out: "log_root_path = " is 16 bytes, so the value
  // 5 spans bytes 16..17 and sits at column 17. Text that is not UTF-8 fails while reading, not
  // parsing, so its message says "cannot read".
  const Case cases[] = {
    {"syntax error", "[moniter_config\n", {"cannot parse config file ", "key path: (none)", "1 | [moniter_config"}},
    {"record error",
     "log_root_path = 5\n",
     {"cannot parse config file ", "invalid type: integer `5`, expected a string\n", "key path: log_root_path\n",
      "byte range: 16..17 (line 1, column 17)\n", "1 | log_root_path = 5\n  |                 ^"}},
    {"not UTF-8", "a = '\xff'\n", {"cannot read config file ", "stream did not contain valid UTF-8", "invalid data"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const std::string file = tmp.write("c.toml.d/bad.toml", c.content);
    const auto failed = load_failing(tmp / "c.toml");
    // The "Loading config file" line is printed before the file is read, so it appears even when
    // reading or parsing then ends the run.
    EXPECT_EQ(failed.out, "Loading config file: " + file + "\n");
    EXPECT_NE(failed.message.find(file), std::string::npos) << failed.message;
    for (const auto& part : c.in_message) {
      EXPECT_NE(failed.message.find(part), std::string::npos) << part << "\nnot in:\n" << failed.message;
    }
  }
}

TEST(ConfigLoad, UnreadableDropInIsFatal)
{
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads files regardless of their mode";
  }
  ScopedTempDir tmp;
  const std::string file = tmp.write("c.toml.d/m.toml", k_monitor_b);
  // Mode 0 makes the read fail with EACCES, and the describe_io_error text for it must reach the
  // fatal message.
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  const auto failed = load_failing(tmp / "c.toml");
  EXPECT_NE(failed.message.find("Permission denied (os error 13), error kind: permission denied"), std::string::npos)
    << failed.message;
}
