/*
 * Exercises the report's event section with a FakeCommands runner and a ScopedTempDir. The
 * runner's answers map exact command lines to their output, and its calls record what ran; the
 * temp directory holds the system log paths and an entry directory. Free-standing tests pin down
 * event line parsing, the event type candidate checked against the previous boot's length, and the
 * head and tail counts chosen from a module log's name. The EventSection fixture then builds a
 * whole section with add_event_section and checks journal times, system logs, crash records,
 * module logs and the resulting event_type; each fixture test changes files or answers before
 * calling section().
 */
#include "report/event_section.hpp"

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fake_commands.hpp"
#include "scoped_temp_dir.hpp"
#include "util/fs.hpp"

namespace report {
namespace {

// Answers are looked up by this exact text, so the fixture's boot length and the call count in
// JournalTimesAndSystemLogs both depend on it matching the command that is run.
const std::string k_list_previous = "journalctl --list-boots -n 2 -o json";

// A journal whose previous boot ran from 1700000000 to 1700000000 + secs.
std::string boot_list_with_duration(std::int64_t secs)
{
  // Journal entry times are in microseconds, and the doubled braces are literal braces for fmt.
  // With secs = 100 the last entry is 1700000100000000, which the fixture test reads back as
  // dur_last_boot_raw 100; a negative secs puts the last entry before the first.
  return fmt::format(R"([{{"index":-1,"first_entry":1700000000000000,"last_entry":{}}}])",
                     (1700000000 + secs) * 1000000);
}

TEST(ParseEventLine, SplitsTimeAndTypeWord)
{
  struct Case
  {
    const char* name;
    std::string line;
    std::optional<double> secs;
    std::optional<std::string> type_word;
  };
  // The time comes from between the first '[' and the first ']', with spaces around it allowed,
  // and the type word from after the second ']' up to a colon, trimmed. So "x [3] y] word" gives 3
  // and "word", a colon right after the second bracket gives no word, and a time that is not a
  // number still lets the word through.
  const Case cases[] = {
    {"full line", "[100.5] [vellkor] oom: killed task 42", 100.5, "oom"},
    {"no colon keeps the rest", "[ 7 ] [tag]  hung task waiting  ", 7.0, "hung task waiting"},
    {"text before the first bracket", "x [3] y] word", 3.0, "word"},
    {"single closing bracket", "[100.5] oom: x", 100.5, std::nullopt},
    {"colon right after the second bracket", "[100.5] [t]: oom", 100.5, std::nullopt},
    {"not a number", "[abc] [t] oom", std::nullopt, "oom"},
    {"no opening bracket", "100.5] [t] oom", std::nullopt, std::nullopt},
    {"no closing bracket", "[100.5 oom", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EventLine parsed = parse_event_line(c.line);
    EXPECT_EQ(parsed.secs, c.secs);
    EXPECT_EQ(parsed.type_word, c.type_word);
  }
}

TEST(EventTypeCandidate, TimeMustMatchThePreviousBoot)
{
  ScopedTempDir dir;
  // Every case expects oom, taken from the 100.5-second line: the trailing empty line is passed
  // over and the earlier "early" line plays no part.
  const std::string oom = dir.write("vellkor_event.log", "[1.0] [t] early\n[100.5] [tag] oom: more\n\n");
  // |100.5 - duration| <= 300 holds for durations from -199.5 to 400.5.
  struct Case
  {
    std::int64_t duration;
    std::optional<std::string> expected;
  };
  // Worked edges: 401 gives |100.5 - 401| = 300.5 and fails, 400 gives 299.5 and passes, and -200
  // gives 300.5 and fails.
  const Case cases[] = {{400, "oom"}, {401, std::nullopt}, {-199, "oom"}, {-200, std::nullopt}, {100, "oom"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    FakeCommands shell;
    shell.answers[k_list_previous] = boot_list_with_duration(c.duration);
    EXPECT_EQ(event_type_candidate(shell.runner(), oom), c.expected);
  }

  // Without any answer there is no previous boot to compare with, and no candidate is given.
  FakeCommands no_previous_boot;
  EXPECT_EQ(event_type_candidate(no_previous_boot.runner(), oom), std::nullopt);
}

TEST(EventTypeCandidate, LinesThatGiveNothing)
{
  ScopedTempDir dir;
  struct Case
  {
    const char* name;
    std::string content;
    bool asks_journal;
  };
  // asks_journal tells whether the line got far enough to query the journal. A time of zero or
  // below, a time that is not a number, or no kept line at all stops it before the query. An
  // infinite time does reach the query, but no boot length comes within 300 seconds of it. A line
  // without a type word still queries the journal. In the last case the final line is invalid
  // UTF-8 and dropped, so "no brackets" is the line read, and it has no time.
  const Case cases[] = {
    {"zero time", "[0] [t] oom\n", false},
    {"negative time", "[-5] [t] oom\n", false},
    {"negative infinity", "[-inf] [t] oom\n", false},
    {"infinite time never matches", "[inf] [t] oom\n", true},
    {"time not a number", "[soon] [t] oom\n", false},
    {"single closing bracket", "[5] oom\n", true},
    {"colon first", "[5] [t]: oom\n", true},
    {"empty file", "", false},
    {"only empty lines", "\n\r\n\n", false},
    {"last readable line is malformed", "[5] [t] oom\nno brackets\n\xFF\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommands shell;
    shell.answers[k_list_previous] = boot_list_with_duration(5);
    EXPECT_EQ(event_type_candidate(shell.runner(), dir.write("vellkor_event.log", c.content)), std::nullopt);
    // calls records every command the runner was asked for, so an empty list means the journal was
    // never queried.
    EXPECT_EQ(!shell.calls.empty(), c.asks_journal);
  }
  FakeCommands shell;
  // A missing file gives nothing, with the runner given no answers at all.
  EXPECT_EQ(event_type_candidate(shell.runner(), dir / "missing.log"), std::nullopt);
}

TEST(ModuleLogExcerpt, CountsByName)
{
  struct Case
  {
    const char* name;
    std::uint64_t head, tail;
    bool event_log;
  };
  // "info" in the name gives the last 400 lines and "oops" the first and last 200; everything else
  // takes the last 500. vellkor_event.log is flagged as an event log, but the flag is not set when
  // info or oops also appears in the name, nor for the upper-case spelling.
  const Case cases[] = {
    {"vellkor_info.log", 0, 400, false},      {"vellkor_event_info.log", 0, 400, false},
    {"vellkor_oops.log", 200, 200, false},    {"vellkor_oops_event.log", 200, 200, false},
    {"vellkor_event.log", 0, 500, true},      {"vellkor_rescurer_log.log", 0, 500, false},
    {"vellkor_EVENT.log", 0, 500, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ModuleLogExcerpt counts = module_log_excerpt(c.name);
    EXPECT_EQ(counts.head, c.head);
    EXPECT_EQ(counts.tail, c.tail);
    EXPECT_EQ(counts.event_log, c.event_log);
  }
}

class EventSection : public ::testing::Test
{
protected:
  EventSection()
  {
    // An Xorg log that is never written and a dpkg audit log in a directory that does not exist
    // both come out as null in sys_logs. The dpkg log's empty line is dropped from its excerpt.
    m_paths.xorg_log_old = m_root / "Xorg.0.log.old";
    m_paths.dpkg_log = m_root.write("dpkg.log", "install a\n\ninstall b\n");
    m_paths.dpkg_audit_log = m_root / "missing/dpkg_audit.log";
    m_entry = m_root.mkdir("entry");
    // Every fixture test starts with a previous boot 100 seconds long, unless it clears or
    // overrides the answers.
    m_shell.answers[k_list_previous] = boot_list_with_duration(100);
  }

  util::JsonValue section()
  {
    // A fresh object on each call, so members from an earlier call in the same test never carry
    // over into the next.
    util::JsonValue doc = util::JsonValue::object();
    add_event_section(doc, m_entry, m_paths, m_shell.runner());
    return doc;
  }

  // The names of `dir` in listing order, for tests whose outcome depends on
  // which module log comes last.
  std::vector<std::string> listing_order(const std::string& dir)
  {
    std::vector<std::string> names;
    const auto entries = util::list_dir(dir);
    EXPECT_TRUE(entries.has_value());
    // value_or lets a failed listing, already reported by the EXPECT above, give an empty vector
    // instead of throwing.
    for (const auto& entry : entries.value_or(util::DirListing{}).entries) {
      names.push_back(entry.name);
    }
    return names;
  }

  ScopedTempDir m_root;
  platform::SystemPaths m_paths;
  std::string m_entry;
  FakeCommands m_shell;
};

TEST_F(EventSection, JournalTimesAndSystemLogs)
{
  // The one-line answer holds no dot, so the test expects ts_last_info_mono to come from the
  // two-line answer instead: 99, which is the first line's 99.25 cut to whole seconds.
  m_shell.answers["journalctl --quiet -b -1 -n 1 -o short-monotonic"] = "no dot here";
  m_shell.answers["journalctl --quiet -b -1 -n 2 -o short-monotonic"] = "[ 99.25] a\n[ 100.5] b\n";
  m_shell.answers["journalctl -q -b -1 -n 100 -o short-monotonic"] = "[ 1.0] x\n";
  // An explicit nullopt makes that command fail, which shows as null in sys_logs; commands given
  // no answer at all show as empty text.
  m_shell.answers["journalctl -q -b -1 -t lmq-lock -n 100 -o short-monotonic"] = std::nullopt;
  const util::JsonValue doc = section();

  // Raw times are whole seconds taken from the boot list: a last entry of 1700000100000000
  // microseconds gives 1700000100, the first entry gives 1700000000, and their difference is 100.
  EXPECT_EQ(doc["ts_last_info_raw"], 1700000100);
  EXPECT_EQ(doc["ts_last_info_mono"], 99);
  EXPECT_EQ(doc["ts_last_boot_raw"], 1700000000);
  EXPECT_EQ(doc["dur_last_boot_raw"], 100);
  const util::JsonValue expected_logs = {
    {"log_kernel", ""},    {"log_kernel_head", ""}, {"log_sys", "[ 1.0] x"},
    {"log_xorg", nullptr}, {"log_dpkg", "install a\ninstall b"}, {"log_dpkg_audit", nullptr},
    {"log_kwin_x11", ""},  {"log_lmx_dock", ""},    {"log_lmx_lock", nullptr},
  };
  EXPECT_EQ(doc["sys_logs"], expected_logs);
  // last, mono (two), first, then the duration asks for both ends again.
  EXPECT_EQ(m_shell.count(k_list_previous), 4u);
  // No pstore directory under the entry means no pstore_logs member at all, and with no event log
  // the type falls back to unknown.
  EXPECT_FALSE(doc.contains("pstore_logs"));
  EXPECT_EQ(doc["vellkor_logs"], util::JsonValue::object());
  EXPECT_EQ(doc["event_type"], "unknown");
}

TEST_F(EventSection, NoPreviousBootLeavesTimesOut)
{
  // Clearing also removes the boot list answer, so none of the four time members may appear, while
  // the system logs are still filled.
  m_shell.answers.clear();
  const util::JsonValue doc = section();
  for (const char* key : {"ts_last_info_raw", "ts_last_info_mono", "ts_last_boot_raw", "dur_last_boot_raw"}) {
    EXPECT_FALSE(doc.contains(key)) << key;
  }
  EXPECT_EQ(doc["sys_logs"]["log_kernel"], "");
}

TEST_F(EventSection, CrashRecordsMakeAPanic)
{
  // Each crash record becomes a member named pstore_ plus its file name, with its content trimmed;
  // the empty dmesg.txt stays as empty text. The subdirectory and the dangling link get no member,
  // while a link to a regular file outside the directory is read through.
  m_root.write("entry/pstore/dmesg.txt", "");
  m_root.write("entry/pstore/vellkor_rescue.txt", "r1\nr2\n");
  m_root.mkdir("entry/pstore/subdir");
  const std::string outside = m_root.write("outside.txt", "linked\n");
  ASSERT_EQ(::symlink(outside.c_str(), (m_entry + "/pstore/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent", (m_entry + "/pstore/dangling").c_str()), 0);
  m_root.write("entry/vellkor_event.log", "[100] [t] oom: x\n");

  const util::JsonValue doc = section();
  const util::JsonValue expected = {
    {"pstore_dmesg.txt", ""}, {"pstore_vellkor_rescue.txt", "r1\nr2"}, {"pstore_link.txt", "linked"}};
  EXPECT_EQ(doc["pstore_logs"], expected);
  // The rescue record has content, so the type is panic even though the event log names oom; the
  // event log is still listed among the module logs.
  EXPECT_EQ(doc["event_type"], "panic");
  EXPECT_EQ(doc["vellkor_logs"]["vellkor_event.log"], "[100] [t] oom: x");
}

// The ramoops collection creates dmesg.txt after every dirty boot, a power cut
// included; an empty one keeps its member but is no panic.
TEST_F(EventSection, OnlyACrashRecordWithContentMakesAPanic)
{
  struct Case
  {
    const char* name;
    std::string dmesg;
    std::optional<std::string> event_log;
    util::JsonValue pstore_logs;
    std::string event_type;
  };
  // The last case shows that a record holding only a line feed still makes a panic, although its
  // excerpt is empty text.
  const Case cases[] = {
    {"no records, event log", "", "[100] [t] oom: x\n", {{"pstore_dmesg.txt", ""}}, "oom"},
    {"no records, no event log", "", std::nullopt, {{"pstore_dmesg.txt", ""}}, "unknown"},
    {"a record", "Kernel panic - not syncing\n", "[100] [t] oom: x\n",
     {{"pstore_dmesg.txt", "Kernel panic - not syncing"}}, "panic"},
    {"a record of an empty line", "\n", std::nullopt, {{"pstore_dmesg.txt", ""}}, "panic"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own entry directory, so a record or event log written by an earlier case
    // cannot reach a later one; m_entry must be set before section() reads it.
    const std::string entry = fmt::format("entry{}", n++);
    m_entry = m_root / entry;
    m_root.write(entry + "/pstore/dmesg.txt", c.dmesg);
    if (c.event_log) {
      m_root.write(entry + "/vellkor_event.log", *c.event_log);
    }
    const util::JsonValue doc = section();
    EXPECT_EQ(doc["pstore_logs"], c.pstore_logs);
    EXPECT_EQ(doc["event_type"], c.event_type);
  }
}

// Lines from..to-1 of a file of numbered lines, joined with line feeds.
std::string numbered(int from, int to)
{
  std::string text;
  for (int i = from; i < to; ++i) {
    // The separator goes before every number but the first, so nothing follows the last one:
    // numbered(0, 3) is 0, 1 and 2 on three lines with no final line feed.
    text += fmt::format("{}{}", i == from ? "" : "\n", i);
  }
  return text;
}

TEST_F(EventSection, ModuleLogsByName)
{
  // 1000 lines give the oops log its first 200 and last 200 (0 to 199 and 800 to 999) and the info
  // log its last 400 (600 to 999).
  const std::string thousand = numbered(0, 1000) + "\n";
  m_root.write("entry/vellkor_oops.log", thousand);
  m_root.write("entry/vellkor_info.log", thousand);
  m_root.write("entry/vellkor_event_info.log", "[100] [t] info_is_not_scanned\n");
  // A name needs only the vellkor prefix and the .log suffix: vellkorx.log is listed, while
  // vellkor_a.txt and log.json are not.
  m_root.write("entry/vellkorx.log", "no underscore needed\n");
  m_root.write("entry/vellkor_a.txt", "wrong extension\n");
  m_root.write("entry/log.json", "{}");
  // Reads of a directory fail again and again: no member, and the scan ends.
  m_root.mkdir("entry/vellkor_dir.log");

  const util::JsonValue doc = section();
  const util::JsonValue expected = {
    {"vellkor_oops.log", numbered(0, 200) + "\n" + numbered(800, 1000)},
    {"vellkor_info.log", numbered(600, 1000)},
    {"vellkor_event_info.log", "[100] [t] info_is_not_scanned"},
    {"vellkorx.log", "no underscore needed"},
  };
  EXPECT_EQ(doc["vellkor_logs"], expected);
  // vellkor_event_info.log is listed but is not an event log, so its well-formed line is not
  // scanned and the type stays unknown.
  EXPECT_EQ(doc["event_type"], "unknown");
}

TEST_F(EventSection, LaterEventLogDecidesEvenWhenItGivesNothing)
{
  m_root.write("entry/vellkor_event_a.log", "[100] [t] oom: first\n");
  m_root.write("entry/vellkor_event_b.log", "[100] [t] watchdog\n");
  m_root.write("entry/vellkor_event_c.log", "[100] [t]: nothing\n");
  m_root.mkdir("entry/vellkor_event_d.log");
  const std::vector<std::string> order = listing_order(m_entry);
  std::optional<std::string> expected;
  // Only the last file in listing order decides. a and b give their words, while c (colon first)
  // and the directory d give nothing, which leaves unknown rather than falling back to an earlier
  // file.
  for (const auto& name : order) {
    expected = name == "vellkor_event_a.log" ? std::optional<std::string>("oom")
               : name == "vellkor_event_b.log" ? std::optional<std::string>("watchdog")
                                               : std::nullopt;
  }
  const util::JsonValue doc = section();
  EXPECT_EQ(doc["event_type"], expected.value_or("unknown"));
  // Three members, because the directory cannot be read and gets none.
  EXPECT_EQ(doc["vellkor_logs"].size(), 3u);
}

TEST_F(EventSection, AnEntryThatCannotBeListed)
{
  // An entry directory that does not exist gives empty module logs, no crash records and an
  // unknown type.
  m_entry = m_root / "no-such-entry";
  const util::JsonValue doc = section();
  EXPECT_EQ(doc["vellkor_logs"], util::JsonValue::object());
  EXPECT_FALSE(doc.contains("pstore_logs"));
  EXPECT_EQ(doc["event_type"], "unknown");
}

} // namespace
} // namespace report
