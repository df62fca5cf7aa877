/*
 * Tests the boot code that deals with the companion kernel module. It covers version parsing and
 * the version gates, log directory preparation, reading log paths from sysfs parameter files,
 * recognising module log names, copying with the failing side reported, and collection, clean-up
 * and parameter writing. The ModuleTree fixture builds a fake sysfs tree and log tree in a
 * temporary directory. Its `collect` stores the logs to keep, and `clean_up` hands them on, so
 * collect must run first for kept logs to matter. Most tests compare captured stdout exactly, so
 * the order of printed lines is part of what they check.
 */
#include "boot/module.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_stdout.hpp"
#include "scoped_temp_dir.hpp"
#include "util/fs.hpp"

namespace {

using Names = std::set<std::string>;

// Returns the entry names of `dir` as a sorted set, so listing order never matters; a directory
// that cannot be listed gives an empty set.
Names names_in(const std::string& dir)
{
  Names names;
  if (auto listing = util::list_dir(dir)) {
    for (const auto& entry : listing->entries) {
      names.insert(entry.name);
    }
  }
  return names;
}

// Uses lstat, so a FIFO or a dangling symlink counts as existing; a removal check therefore needs
// the entry itself gone, not just its target.
bool exists(const std::string& path)
{
  return util::lstat_path(path).has_value();
}

// Renders a version for comparison, "none" when absent; for example major 1, minor 4, patch 0 with
// pre "beta" gives "1.4.0-beta", and build "build5" adds "+build5".
std::string version_text(const std::optional<util::SemVer>& v)
{
  if (!v) {
    return "none";
  }
  std::string text = std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
  if (!v->pre.empty()) {
    text += "-" + v->pre;
  }
  if (!v->build.empty()) {
    text += "+" + v->build;
  }
  return text;
}

// A machine with the module: its sysfs directory (version and parameter
// files), its log directory with logs and look-alikes, a last log and a
// rescuer log, and an empty log entry.
struct ModuleTree
{
  ScopedTempDir tmp;
  platform::SystemPaths paths;
  std::string params;
  std::string log_dir;
  std::string last_log;
  std::string rescuer_log;
  std::string entry;

  // With no `version`, no version file is written, which the gates treat like a module before
  // 1.2.0.
  explicit ModuleTree(const std::optional<std::string>& version)
  {
    paths.sys_module = tmp / "sys/module";
    paths.sys_fs_pstore = tmp / "sys/fs/pstore";
    params = tmp.mkdir("sys/module/vellkor/parameters");
    if (version) {
      tmp.write("sys/module/vellkor/version", *version);
    }
    log_dir = tmp.mkdir("logs");
    // Only vellkor_a.log is a module log; the other three are look-alikes that must be neither
    // copied nor removed. Each file holds its own name so a copy can be told by its content.
    for (const char* name : {"vellkor_a.log", "vellkor_b.txt", "other.log", "vellkorx.log"}) {
      tmp.write(std::string("logs/") + name, name);
    }
    last_log = tmp.write("lastlog/last.log", "last");
    rescuer_log = tmp.write("rescue/rescuer.log", "rescuer");
    // The parameter files hold the log paths without the kernel's line feed; tests that need the
    // sysfs form overwrite them with one added.
    tmp.write("sys/module/vellkor/parameters/vellkor_log_path", last_log);
    tmp.write("sys/module/vellkor/parameters/vellkor_rescurer_log_path", rescuer_log);
    // These start at "0" and empty, so a later "1", "3" or log dir value proves the clean-up wrote
    // it.
    tmp.write("sys/module/vellkor/parameters/vellkor_log_enabled", "0");
    tmp.write("sys/module/vellkor/parameters/vellkor_log_dir", "");
    tmp.write("sys/module/vellkor/parameters/vellkor_debug", "0");
    entry = tmp.mkdir("entry");
  }

  std::string param(const std::string& name) const { return util::read_file(params + "/" + name).value_or("<none>"); }

  // One module, "vellkor", whose log dir is the tree's log directory and whose debug value is "3";
  // branches that apply parameters write both.
  config::ModuleConfigs configs() const { return {{"vellkor", {{"vellkor_log_dir", log_dir}, {"vellkor_debug", "3"}}}}; }

  // The logs the last collection could not save, which the clean-up keeps.
  boot::KeptModuleLogs kept;

  // Builds the sources from the parameter files on each call, so an overwrite done through `tmp`
  // beforehand is seen; the result sets `kept`.
  std::string collect(bool test_mode = false)
  {
    const auto sources = boot::real_event_sources(log_dir, paths);
    return capture_stdout([&] { kept = boot::collect_module_logs(entry, sources, paths, test_mode); });
  }

  // Passes the `kept` of the last collect; without a collect all three flags stay false and every
  // log may be removed.
  std::string clean_up(bool debug = false, bool test_mode = false) const
  {
    const boot::CleanUpOptions options{.debug = debug, .test_mode = test_mode};
    return capture_stdout([&] { boot::clean_up_module(configs(), log_dir, kept, options, paths); });
  }
};

} // namespace

// A text with no dot gets ".0.0" and one with one dot gets ".0" before parsing; text with two dots
// is parsed as is.
TEST(ModuleVersion, TrimsCompletesAndParses)
{
  struct Case
  {
    const char* text;
    const char* expected;
  };
  // "1.02.0" fails on the leading zero and "1 .2" on the inner space, since trimming touches only
  // the ends; the empty text has nothing to parse.
  const Case cases[] = {
    {"1.2\n", "1.2.0"},
    {"1", "1.0.0"},
    {"5", "5.0.0"},
    {" 1.4.0-beta \n", "1.4.0-beta"},
    {"1.4.0+build5", "1.4.0+build5"},
    {"\xC2\xA0" "1.3\xE2\x80\x83", "1.3.0"}, // Unicode white space is trimmed too
    {"5.", "none"},
    {"1.2.3.4", "none"},
    {"v1.4.0", "none"},
    {"1.02.0", "none"},
    {"1.2-rc.1", "none"}, // two dots, so not completed
    {"", "none"},
    {"1 .2", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(version_text(boot::parse_module_version(c.text)), c.expected);
  }
}

TEST(ModuleVersion, ReadsTheVersionFileUnlessInTestMode)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> file;
    bool test_mode;
    const char* expected;
  };
  // Test mode returns 9.9.9 whether or not a file exists, and text that is not UTF-8 gives no
  // version.
  const Case cases[] = {
    {"version file", "1.2\n", false, "1.2.0"},
    {"no version file", std::nullopt, false, "none"},
    {"not UTF-8", "1.\xFF\n", false, "none"},
    {"test mode reads nothing", std::nullopt, true, "9.9.9"},
    {"test mode overrides the file", "1.0.0", true, "9.9.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleTree tree(c.file);
    EXPECT_EQ(version_text(boot::read_module_version(tree.paths, c.test_mode)), c.expected);
  }
}

TEST(ModuleLogDir, PreparesTheConfiguredDirectoryOrFallsBack)
{
  ScopedTempDir tmp;
  const std::string made = tmp / "made/below";
  const std::string blocked = tmp.write("a-file", "");
  struct Case
  {
    const char* name;
    config::ModuleConfigs configs;
    std::string expected_dir;
    std::string expected_line;
  };
  // Order matters: "created with parents" makes `made`, and "already there" then finds it existing
  // and still prints the same "created" line. The module key match is case-sensitive, so "Vellkor"
  // counts as no vellkor module, and a regular file at the path fails the creation with error 17.
  const Case cases[] = {
    {"nothing configured", {}, "/var/log",
     "cannot create vellkor_log_dir: VELLKOR module not configured, use default log dir /var/log\n"},
    {"other modules only", {{"Vellkor", {{"vellkor_log_dir", made}}}}, "/var/log",
     "cannot create vellkor_log_dir: VELLKOR module not configured, use default log dir /var/log\n"},
    {"no directory key", {{"vellkor", {{"vellkor_debug", "1"}}}}, "/var/log",
     "cannot create vellkor_log_dir: vellkor_log_dir not configured, use default log dir /var/log\n"},
    {"a file in the way", {{"vellkor", {{"vellkor_log_dir", blocked}}}}, "/var/log",
     "cannot create vellkor_log_dir: File exists (os error 17), use default log dir /var/log\n"},
    {"created with parents", {{"vellkor", {{"vellkor_log_dir", made}}}}, made, "created vellkor_log_dir " + made + "\n"},
    {"already there", {{"vellkor", {{"vellkor_log_dir", made}}}}, made, "created vellkor_log_dir " + made + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir;
    EXPECT_EQ(capture_stdout([&] { dir = boot::prepare_module_log_dir(c.configs); }), c.expected_line);
    EXPECT_EQ(dir, c.expected_dir);
  }
  // The directory made by the earlier case is still there after the fallback cases.
  EXPECT_TRUE(util::is_directory(made));
}

TEST(EventSources, RealSourcesDropTheParametersLineFeed)
{
  // The kernel shows a string parameter followed by one line feed; only that
  // one goes, any other white space is part of the path.
  struct Case
  {
    const char* name;
    std::string content;
    std::optional<std::string> path;
  };
  const Case cases[] = {
    {"as sysfs shows it", "/var/log/last.log\n", "/var/log/last.log"},
    {"as written without a line feed", "/var/log/last.log", "/var/log/last.log"},
    {"two line feeds", "/var/log/last.log\n\n", "/var/log/last.log\n"},
    {"a space before the line feed", "/var/log/last.log \n", "/var/log/last.log "},
    {"a carriage return", "/var/log/last.log\r\n", "/var/log/last.log\r"},
    {"only a line feed", "\n", ""},
    {"not UTF-8", "\xFF\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree per case, with the same content in both parameter files, so both paths must
    // follow the same one-line-feed rule.
    ModuleTree tree("1.4.0");
    tree.tmp.write("sys/module/vellkor/parameters/vellkor_log_path", c.content);
    tree.tmp.write("sys/module/vellkor/parameters/vellkor_rescurer_log_path", c.content);
    // The module log dir is passed through as given, and the pstore dir comes straight from
    // `paths`.
    const auto real = boot::real_event_sources("/var/log", tree.paths);
    EXPECT_EQ(real.pstore_dir, tree.paths.sys_fs_pstore);
    EXPECT_EQ(real.module_log_dir, "/var/log");
    EXPECT_EQ(real.last_log_path, c.path);
    EXPECT_EQ(real.rescuer_log_path, c.path);
  }
}

TEST(ModuleLogs, ParametersAsSysfsShowsThemNameTheLogs)
{
  // An old module's last log, and a new one's rescuer log, named with the
  // kernel's line feed: both are collected and then removed.
  ModuleTree old_module("1.0");
  // Version 1.0 takes the last-log branch: only the last log is collected and removed, and no
  // parameter is written.
  old_module.tmp.write("sys/module/vellkor/parameters/vellkor_log_path", old_module.last_log + "\n");
  EXPECT_EQ(old_module.collect(), "collected vellkor lastlog\n");
  EXPECT_EQ(old_module.clean_up(), "cleaned vellkor lastlog\n");
  EXPECT_EQ(util::read_file(old_module.entry + "/last.log").value_or("<none>"), "last");
  EXPECT_FALSE(exists(old_module.last_log));

  ModuleTree new_module("1.4");
  new_module.tmp.write("sys/module/vellkor/parameters/vellkor_rescurer_log_path", new_module.rescuer_log + "\n");
  EXPECT_EQ(new_module.collect(), "collected vellkor logs\ncollected vellkor rescuer log\n");
  // In the 1.4 branch the "cleaned vellkor lastlog" line comes right after the parameters. It
  // appears exactly when the rescuer log was removed, as the CleanUpKeepsWhatCouldNotBeSaved cases
  // also show.
  EXPECT_EQ(new_module.clean_up(), "cleaned vellkor logs\napply parameters for module[vellkor]\n"
                                   "cleaned vellkor lastlog\nwrote " + new_module.params +
                                     "/vellkor_log_enabled -> 1\n");
  EXPECT_EQ(util::read_file(new_module.entry + "/rescuer.log").value_or("<none>"), "rescuer");
  EXPECT_FALSE(exists(new_module.rescuer_log));
}

TEST(ModuleLogs, RecognisesModuleLogNames)
{
  struct Case
  {
    const char* path;
    bool expected;
  };
  // Only the last component counts: a trailing slash still names "vellkor_info.log", while "/" and
  // a final ".." have no name to match. The prefix is case-sensitive, "vellkor_.log" with nothing
  // between prefix and suffix matches, and an invalid UTF-8 byte fails.
  const Case cases[] = {
    {"/var/log/vellkor_a.log", true},
    {"vellkor_.log", true},
    {"/var/log/vellkor_info.log/", true},
    {"/var/log/vellkor_b.txt", false},
    {"/var/log/other.log", false},
    {"/var/log/vellkorx.log", false},
    {"/var/log/Vellkor_a.log", false},
    {"/var/log/vellkor_\xFF.log", false},
    {"/", false},
    {"/var/log/vellkor_a.log/..", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(boot::is_module_log_file(c.path), c.expected);
  }
}

TEST(ModuleLogs, CopyIntoDirKeepsNameAndPermissions)
{
  ScopedTempDir tmp;
  const std::string source = tmp.write("src/vellkor_a.log", "content");
  // The mode is set explicitly so the check does not depend on the umask; masking with 07777
  // compares the special bits too.
  ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
  const std::string dir = tmp.mkdir("dest");
  ASSERT_TRUE(boot::copy_file_into_dir(source, dir).has_value());
  EXPECT_EQ(util::read_file(dir + "/vellkor_a.log").value_or(""), "content");
  EXPECT_EQ(util::stat_path(dir + "/vellkor_a.log").value().st_mode & 07777, 0640u);

  // "src/.." has no file name, so the copy fails with InvalidInput and the message names the given
  // path unchanged.
  auto no_name = boot::copy_file_into_dir(tmp / "src/..", dir);
  ASSERT_FALSE(no_name.has_value());
  EXPECT_EQ(no_name.error().error.kind, util::IoErrorKind::InvalidInput);
  EXPECT_EQ(no_name.error().error.display(), "cannot get filename for " + (tmp / "src/.."));

  // A directory and a missing path are both refused as sources.
  EXPECT_FALSE(boot::copy_file_into_dir(tmp / "src", dir).has_value()) << "a directory is no file to copy";
  EXPECT_FALSE(boot::copy_file_into_dir(tmp / "src/missing.log", dir).has_value());
  // A FIFO named like a module log is refused at once instead of waiting
  // for a writer.
  ASSERT_EQ(::mkfifo((tmp / "src/vellkor_fifo.log").c_str(), 0600), 0);
  EXPECT_FALSE(boot::copy_file_into_dir(tmp / "src/vellkor_fifo.log", dir).has_value());
}

// The clean-up may remove a source only when it was saved, or when it could
// not be read at all; so a copy must tell which side failed.
TEST(ModuleLogs, CopyTellsWhichSideFailed)
{
  struct Case
  {
    const char* name;
    const char* source; // below the temporary directory
    const char* dir;
    bool while_writing;
  };
  // The first four fail before the destination is touched, so they are reading failures. The last
  // two fail only at the destination, either because the directory is missing or because a
  // directory sits where the copy would go.
  const Case cases[] = {
    {"missing source", "src/missing.log", "dest", false},
    {"directory as source", "src/dir.log", "dest", false},
    {"FIFO as source", "src/fifo.log", "dest", false},
    {"no file name", "src/..", "dest", false},
    {"missing destination directory", "src/a.log", "missing", true},
    {"directory where the copy belongs", "src/b.log", "dest", true},
  };
  ScopedTempDir tmp;
  tmp.write("src/a.log", "a");
  tmp.write("src/b.log", "b");
  tmp.mkdir("src/dir.log");
  ASSERT_EQ(::mkfifo((tmp / "src/fifo.log").c_str(), 0600), 0);
  // A directory named b.log inside dest blocks the copy of src/b.log.
  tmp.mkdir("dest/b.log");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto copied = boot::copy_file_into_dir(tmp / c.source, tmp / c.dir);
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error().while_writing, c.while_writing) << copied.error().error.display();
  }
}

// A log whose copy could not be written stays for the next dirty boot; a
// log that could not be read is removed as before.
TEST(ModuleLogs, CleanUpKeepsWhatCouldNotBeSaved)
{
  enum class Log { Last, Module, Rescuer };
  struct Case
  {
    const char* name;
    const char* version;
    Log log;
    bool unwritable; // else unreadable: the source is a FIFO
    std::string collected;
    std::string cleaned; // before the vellkor_log_enabled line, if any
    bool stays;
  };
  const std::string apply = "apply parameters for module[vellkor]\n";
  const Case cases[] = {
    {"last log cannot be written", "1.0", Log::Last, true, "", "", true},
    {"last log cannot be read", "1.0", Log::Last, false, "", "cleaned vellkor lastlog\n", false},
    {"module log cannot be written", "1.4", Log::Module, true, "collected vellkor rescuer log\n",
     apply + "cleaned vellkor lastlog\n", true},
    {"module log cannot be read", "1.4", Log::Module, false, "collected vellkor rescuer log\n",
     "cleaned vellkor logs\n" + apply + "cleaned vellkor lastlog\n", false},
    {"rescuer log cannot be written", "1.4", Log::Rescuer, true, "collected vellkor logs\n",
     "cleaned vellkor logs\n" + apply, true},
    {"rescuer log cannot be read", "1.4", Log::Rescuer, false, "collected vellkor logs\n",
     "cleaned vellkor logs\n" + apply + "cleaned vellkor lastlog\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleTree tree(c.version);
    // Picks the one log this case breaks: the last log for 1.0, or the module log or rescuer log
    // for 1.4.
    const std::string source = c.log == Log::Last     ? tree.last_log
                               : c.log == Log::Module ? tree.log_dir + "/vellkor_a.log"
                                                      : tree.rescuer_log;
    // A directory at the copy's name in the entry makes the write fail; otherwise the source is
    // replaced by a FIFO, so reading fails and nothing blocks.
    if (c.unwritable) {
      tree.tmp.mkdir("entry/" + util::file_name(source).value());
    } else {
      ASSERT_TRUE(util::remove_file(source).has_value());
      ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    }
    EXPECT_EQ(tree.collect(), c.collected);
    // The last-log branch writes no parameters, so it prints no enable line. For example "last log
    // cannot be written" prints nothing at collection or clean-up and its source stays.
    const std::string enabled = c.log == Log::Last ? "" : "wrote " + tree.params + "/vellkor_log_enabled -> 1\n";
    EXPECT_EQ(tree.clean_up(), c.cleaned + enabled);
    // A log is kept only when its copy failed while writing; an unreadable one is removed as
    // usual.
    EXPECT_EQ(exists(source), c.stays);
  }
}

// Each version takes one of three branches, at collection and at clean-up.
TEST(ModuleVersionGates, DecideWhatIsCopiedRemovedAndWritten)
{
  enum class Branch { LastLog, Logs, Rescuer };
  struct Case
  {
    const char* name;
    std::optional<std::string> version;
    bool test_mode;
    Branch branch;
  };
  // The gates compare the completed version. Below 1.2.0 takes the last-log branch, and so does a
  // text that gives no version. From 1.2.0 up to below 1.4.0 takes the logs branch, and 1.4.0 or
  // later takes the rescuer branch. A pre-release sorts below its release, build metadata does not
  // change the order, and test mode's 9.9.9 lands in the rescuer branch.
  const Case cases[] = {
    {"no version file", std::nullopt, false, Branch::LastLog},
    {"1 is 1.0.0", "1", false, Branch::LastLog},
    {"1.2.0-rc.1 is below 1.2.0", "1.2.0-rc.1", false, Branch::LastLog},
    {"v1.4.0 is no version", "v1.4.0", false, Branch::LastLog},
    {"1.02.0 is no version", "1.02.0", false, Branch::LastLog},
    {"1.2 and a newline", "1.2\n", false, Branch::Logs},
    {"1.2.0+b7", "1.2.0+b7", false, Branch::Logs},
    {"1.4.0-beta is below 1.4.0", "1.4.0-beta", false, Branch::Logs},
    {"1.4.0+build5", "1.4.0+build5", false, Branch::Rescuer},
    {"2.0", "2.0", false, Branch::Rescuer},
    {"test mode without a version file", std::nullopt, true, Branch::Rescuer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleTree tree(c.version);
    const std::string enabled = tree.params + "/vellkor_log_enabled";
    // The entry is listed between collection and clean-up, so it shows what was collected before
    // anything is removed.
    const std::string collected = tree.collect(c.test_mode);
    const Names entry = names_in(tree.entry);
    const std::string cleaned = tree.clean_up(false, c.test_mode);
    switch (c.branch) {
    // The last-log branch copies and removes only the last log, leaves the log directory and the
    // rescuer log alone, and writes no parameter.
    case Branch::LastLog:
      EXPECT_EQ(collected, "collected vellkor lastlog\n");
      EXPECT_EQ(entry, (Names{"last.log"}));
      EXPECT_EQ(cleaned, "cleaned vellkor lastlog\n");
      EXPECT_FALSE(exists(tree.last_log));
      EXPECT_EQ(names_in(tree.log_dir), (Names{"vellkor_a.log", "vellkor_b.txt", "other.log", "vellkorx.log"}));
      EXPECT_TRUE(exists(tree.rescuer_log));
      EXPECT_EQ(tree.param("vellkor_debug"), "0") << "no parameter is written";
      EXPECT_EQ(tree.param("vellkor_log_enabled"), "0");
      break;
    // The logs branch copies and removes only the real module log. It keeps the last log and the
    // rescuer log and writes the configured parameters and the enable flag.
    case Branch::Logs:
      EXPECT_EQ(collected, "collected vellkor logs\n");
      EXPECT_EQ(entry, (Names{"vellkor_a.log"}));
      EXPECT_EQ(cleaned, "cleaned vellkor logs\napply parameters for module[vellkor]\nwrote " + enabled + " -> 1\n");
      EXPECT_TRUE(exists(tree.last_log));
      EXPECT_EQ(names_in(tree.log_dir), (Names{"vellkor_b.txt", "other.log", "vellkorx.log"}));
      EXPECT_TRUE(exists(tree.rescuer_log));
      EXPECT_EQ(tree.param("vellkor_debug"), "3");
      EXPECT_EQ(tree.param("vellkor_log_dir"), tree.log_dir);
      EXPECT_EQ(tree.param("vellkor_log_enabled"), "1");
      break;
    // The rescuer branch adds copying and removing the rescuer log; the last log still stays.
    case Branch::Rescuer:
      EXPECT_EQ(collected, "collected vellkor logs\ncollected vellkor rescuer log\n");
      EXPECT_EQ(entry, (Names{"vellkor_a.log", "rescuer.log"}));
      EXPECT_EQ(cleaned, "cleaned vellkor logs\napply parameters for module[vellkor]\ncleaned vellkor lastlog\nwrote " +
                           enabled + " -> 1\n");
      EXPECT_TRUE(exists(tree.last_log));
      EXPECT_EQ(names_in(tree.log_dir), (Names{"vellkor_b.txt", "other.log", "vellkorx.log"}));
      EXPECT_FALSE(exists(tree.rescuer_log));
      EXPECT_EQ(tree.param("vellkor_debug"), "3");
      EXPECT_EQ(tree.param("vellkor_log_enabled"), "1");
      break;
    }
  }
}

TEST(ModuleVersionGates, MissingSourcesAreSkippedSilently)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> version;
    void (*break_tree)(ModuleTree&);
    std::string collected;
    std::string cleaned; // with "<enabled>" for the vellkor_log_enabled path
  };
  // Each case takes one source away. A missing source drops that step's printed line and causes no
  // error, and every other step still runs.
  const Case cases[] = {
    // Only one line feed is the kernel's; a second one is part of the path.
    {"last-log parameter ends with two line feeds", "1.0",
     [](ModuleTree& t) { t.tmp.write("sys/module/vellkor/parameters/vellkor_log_path", t.last_log + "\n\n"); }, "",
     ""},
    {"no last-log parameter", "1.0",
     [](ModuleTree& t) { (void)util::remove_file(t.params + "/vellkor_log_path"); }, "", ""},
    {"no module log in the directory", "1.4",
     [](ModuleTree& t) { (void)util::remove_file(t.log_dir + "/vellkor_a.log"); },
     "collected vellkor rescuer log\n",
     "cleaned vellkor logs\napply parameters for module[vellkor]\ncleaned vellkor lastlog\nwrote <enabled> -> 1\n"},
    {"module log directory missing", "1.4", [](ModuleTree& t) { (void)util::remove_tree(t.log_dir); },
     "collected vellkor rescuer log\n",
     "apply parameters for module[vellkor]\ncleaned vellkor lastlog\nwrote <enabled> -> 1\n"},
    {"rescuer log missing", "1.4", [](ModuleTree& t) { (void)util::remove_file(t.rescuer_log); },
     "collected vellkor logs\n", "cleaned vellkor logs\napply parameters for module[vellkor]\nwrote <enabled> -> 1\n"},
    {"rescuer-log parameter ends with two line feeds", "1.4",
     [](ModuleTree& t) {
       t.tmp.write("sys/module/vellkor/parameters/vellkor_rescurer_log_path", t.rescuer_log + "\n\n");
     },
     "collected vellkor logs\n", "cleaned vellkor logs\napply parameters for module[vellkor]\nwrote <enabled> -> 1\n"},
    {"parameters directory missing", "1.4", [](ModuleTree& t) { (void)util::remove_tree(t.params); },
     "collected vellkor logs\n",
     "cleaned vellkor logs\napply parameters for module[vellkor]\n"
     "failed to write <enabled>: No such file or directory (os error 2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleTree tree(c.version);
    c.break_tree(tree);
    EXPECT_EQ(tree.collect(), c.collected);
    std::string cleaned = c.cleaned;
    // Replaces the first "<enabled>" placeholder, nine characters long, with this tree's
    // enable-flag path.
    if (auto at = cleaned.find("<enabled>"); at != std::string::npos) {
      cleaned.replace(at, 9, tree.params + "/vellkor_log_enabled");
    }
    EXPECT_EQ(tree.clean_up(), cleaned);
  }
}

TEST(ModuleLogs, AnUnreadableLogDoesNotCostTheOthers)
{
  ModuleTree tree("1.4.0");
  tree.tmp.write("logs/vellkor_e.log", "e");
  tree.tmp.mkdir("logs/vellkor_d.log");
  ASSERT_EQ(::mkfifo((tree.log_dir + "/vellkor_p.log").c_str(), 0644), 0);

  // A listing in a fixed order: the files after the directory and the FIFO
  // are still copied, and the first failure is the (reading) error.
  const std::vector<util::DirEntry> listing = {
    {"vellkor_d.log", DT_DIR}, {"vellkor_a.log", DT_REG}, {"vellkor_p.log", DT_FIFO}, {"vellkor_e.log", DT_REG}};
  // Trace: vellkor_d.log is a directory and fails on reading, a is copied, the FIFO p fails on
  // reading, and e is copied; the error kept is the directory's, the first one.
  const auto copied = boot::copy_module_logs(tree.log_dir, listing, tree.entry);
  ASSERT_FALSE(copied.has_value());
  EXPECT_FALSE(copied.error().while_writing);
  EXPECT_EQ(copied.error().error.display(),
            "the source path is neither a regular file nor a symlink to a regular file");
  EXPECT_EQ(names_in(tree.entry), (Names{"vellkor_a.log", "vellkor_e.log"}));

  // A copy that cannot be written ends the walk, and makes the whole result
  // a writing failure even after a reading one, so the logs are kept.
  const auto unwritable = boot::copy_module_logs(tree.log_dir, listing, tree.tmp / "no-entry");
  ASSERT_FALSE(unwritable.has_value());
  EXPECT_TRUE(unwritable.error().while_writing);
  EXPECT_EQ(unwritable.error().error.display(), copied.error().error.display());

  // The removal still stops at the directory.
  EXPECT_FALSE(boot::clean_module_logs(tree.log_dir, listing).has_value());
  EXPECT_TRUE(exists(tree.log_dir + "/vellkor_a.log"));
}

TEST(ModuleLogs, UnreadableLogsInTheDirectoryAreSkippedAndStillCleaned)
{
  struct Kind
  {
    const char* name;
    void (*make)(const std::string& path);
  };
  // A dangling link exists for lstat, but copying follows the link, so it is unreadable just like
  // a FIFO.
  const Kind kinds[] = {
    {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    {"dangling link", [](const std::string& path) { ASSERT_EQ(::symlink("/nonexistent/log", path.c_str()), 0); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ModuleTree tree("1.4.0");
    (void)util::remove_file(tree.log_dir + "/vellkor_a.log");
    const std::vector<std::string> names = {"vellkor_a.log", "vellkor_b.log", "vellkor_c.log", "vellkor_d.log"};
    for (const auto& name : names) {
      tree.tmp.write("logs/" + name, name);
    }
    // Make unreadable a log that the directory lists before a readable one,
    // trying each in turn, so the test never passes by the listing's luck.
    std::string unreadable;
    // Tries each name in turn until the real listing shows another module log after the unreadable
    // one, and restores the regular file before trying the next. The first of the four logs in
    // listing order always has three after it, so the loop always finds one.
    for (const auto& name : names) {
      const std::string path = tree.log_dir + "/" + name;
      ASSERT_TRUE(util::remove_file(path).has_value());
      kind.make(path);
      auto listing = util::list_dir(tree.log_dir);
      ASSERT_TRUE(listing.has_value());
      const auto& entries = listing->entries;
      const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
      const bool readable_after = std::any_of(at, entries.end(), [&](const auto& e) {
        return e.name != name && e.name.starts_with("vellkor_") && e.name.ends_with(".log");
      });
      if (readable_after) {
        unreadable = name;
        break;
      }
      ASSERT_TRUE(util::remove_file(path).has_value());
      tree.tmp.write("logs/" + name, name);
    }
    ASSERT_FALSE(unreadable.empty());

    // The unreadable log makes the logs step fail on reading, so its "collected" line is missing
    // but nothing is kept.
    EXPECT_EQ(tree.collect(), "collected vellkor rescuer log\n");
    Names expected(names.begin(), names.end());
    expected.erase(unreadable);
    expected.insert("rescuer.log");
    EXPECT_EQ(names_in(tree.entry), expected);
    // The clean-up removes all four logs, including the unreadable one.
    EXPECT_EQ(tree.clean_up(), "cleaned vellkor logs\napply parameters for module[vellkor]\ncleaned vellkor lastlog\n"
                               "wrote " + tree.params + "/vellkor_log_enabled -> 1\n");
    for (const auto& name : names) {
      EXPECT_FALSE(exists(tree.log_dir + "/" + name)) << name;
    }
  }
}

TEST(ModuleParameters, WritesEveryValueAndPrintsPerParameterOnlyWithDebug)
{
  ScopedTempDir tmp;
  platform::SystemPaths paths;
  paths.sys_module = tmp / "sys/module";
  const std::string vellkor = tmp.mkdir("sys/module/vellkor/parameters");
  // "quiet" has a parameters directory but no configured values, so only its header line is
  // printed.
  tmp.mkdir("sys/module/quiet/parameters");
  // Ten zeros before the write: if "1" were written over the old content without replacing it, the
  // file would not read back as "1".
  tmp.write("sys/module/vellkor/parameters/mode", "0000000000");
  const config::ModuleConfigs configs = {
    {"vellkor", {{"mode", "1"}, {"path", " /var/log/x y\n"}}},
    {"absent", {{"p", "v"}}},
    {"quiet", {}},
  };

  // Modules print in key order (absent, quiet, vellkor) rather than the order written in the
  // config. The path value is printed as is, hence two spaces after "->" and a blank line from its
  // own line feed.
  EXPECT_EQ(capture_stdout([&] { boot::apply_module_parameters(configs, true, paths); }),
            "apply parameters for module[absent]\n"
            "failed to write " + paths.sys_module + "/absent/parameters/p: No such file or directory (os error 2)\n"
            "apply parameters for module[quiet]\n"
            "apply parameters for module[vellkor]\n"
            "wrote kernel param " + vellkor + "/mode -> 1\n"
            "wrote kernel param " + vellkor + "/path ->  /var/log/x y\n\n");
  // The whole value, byte for byte: no newline added, the old content gone.
  EXPECT_EQ(util::read_file(vellkor + "/mode").value_or(""), "1");
  EXPECT_EQ(util::read_file(vellkor + "/path").value_or(""), " /var/log/x y\n");

  // Without debug, neither the per-parameter lines nor the failure for "absent" are printed; only
  // the per-module headers remain.
  EXPECT_EQ(capture_stdout([&] { boot::apply_module_parameters(configs, false, paths); }),
            "apply parameters for module[absent]\napply parameters for module[quiet]\napply parameters for module[vellkor]\n");

  // An empty configuration prints nothing, not even a header.
  EXPECT_EQ(capture_stdout([&] { boot::apply_module_parameters({}, true, paths); }), "");
}

TEST(ModuleParameters, CleanUpWithDebugPrintsEachWriteBeforeTheEnableLine)
{
  // Version 1.2.0 takes the logs branch. With debug, each "wrote kernel param" line comes after
  // the module header and before the enable line, which uses plain "wrote".
  ModuleTree tree("1.2.0");
  const std::string out = tree.clean_up(true);
  EXPECT_EQ(out, "cleaned vellkor logs\n"
                 "apply parameters for module[vellkor]\n"
                 "wrote kernel param " + tree.params + "/vellkor_debug -> 3\n"
                 "wrote kernel param " + tree.params + "/vellkor_log_dir -> " + tree.log_dir + "\n"
                 "wrote " + tree.params + "/vellkor_log_enabled -> 1\n");
}
