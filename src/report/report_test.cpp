/*
 * Checks report gathering against FakeCommands, which records each command line in `calls` and
 * answers from its `answers` table, while a ScopedTempDir stands in for the proc, sys, dmi and
 * power-supply paths. The fixture points SystemPaths into that directory and writes a few probe
 * files, and gather then runs the whole report through the fake runner. The tests pin the command
 * order, the keys of each block, how answers become trimmed text or null, how the boot time is
 * read, which supplies count as batteries and when the release-25 package names are used.
 */
#include "report/report.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "fake_commands.hpp"
#include "scoped_temp_dir.hpp"
#include "util/fs.hpp"
#include "util/time.hpp"

namespace report {
namespace {

// The MajorVersion probe's command line; its answer decides whether package_block asks for the
// release-25 package names.
const std::string k_major_version = "grep 'MajorVersion=' /etc/os-version | cut -d= -f2";

// The command line a package probe runs for `package`, so answers and call counts can be keyed by
// the package name alone.
std::string dpkg(const std::string& package)
{
  return "dpkg -s " + package + " | grep Version | awk '{print $2}'";
}

class GatherReport : public ::testing::Test
{
protected:
  GatherReport()
  {
    // Only the path is set and no file is written, so the commit_id probe reads a missing file and
    // must yield null.
    m_paths.proc_commitid = m_root / "proc/commitid";
    m_paths.proc_version = m_root.write("proc/version", "Linux version 6.6.0 (gcc)\n");
    m_paths.sys_module = m_root / "sys/module";
    m_paths.dmi_id = m_root.mkdir("dmi");
    m_paths.power_supply = m_root.mkdir("power_supply") + "/";
    m_root.write("sys/module/vellkor/version", "1.4.0\n");
    m_root.write("dmi/bios_version", "1.07\n");
    // An empty file, which must come out as the empty text rather than null.
    m_root.write("dmi/board_name", "");
  }

  // The log entry directory m_root/entry is never created.
  util::JsonValue gather(std::string_view kind) { return gather_report(kind, m_root / "entry", m_paths, m_shell.runner()); }

  ScopedTempDir m_root;
  platform::SystemPaths m_paths;
  FakeCommands m_shell;
};

TEST_F(GatherReport, RunsEveryProbeInOrder)
{
  const util::JsonValue doc = gather("disk_check");
  // The command lines exactly as they run; the backslashes are part of them.
  const std::vector<std::string> expected = {
    "uname -r",
    "uname -v",
    "grep 'OsBuild=' /etc/os-version | cut -d= -f2",
    "busctl --system get-property com.lumora.sync.Helper /com/lumora/sync/Helper com.lumora.sync.Helper DeveloperMode",
    "grep -m 1 'model name' /proc/cpuinfo | cut -d ':' -f 2",
    "grep -m 1 'vendor_id' /proc/cpuinfo | cut -d ':' -f 2",
    "grep -m 1 'cpu family' /proc/cpuinfo | cut -d ':' -f 2",
    "dmidecode -s system-uuid",
    "dmidecode -t 3 | grep 'Type:' | cut -d: -f2-",
    "uname -m",
    "lspci | grep VGA",
    "lspci | grep -i ethernet",
    "lspci",
    "dmidecode -t memory | grep 'Manufacturer:' | cut -d: -f2-",
    "dmidecode -t memory | grep 'Part Number:' | cut -d: -f2-",
    "dmidecode -t memory | grep 'Serial Number:' | cut -d: -f2-",
    "dmidecode -t memory | grep '^\\s*Size:' | cut -d: -f2-",
    "dmidecode -t memory | grep '^\\s*Speed:' | cut -d: -f2-",
    "dmidecode -t memory | grep '^\\s*Type:' | cut -d: -f2-",
    "grep -m 1 'MemTotal' /proc/meminfo | LC_ALL=C awk '{printf \"%.2f GB\\n\", $2/1024/1024}'",
    dpkg("lmx-kwin"),
    dpkg("kwin-x11"),
    dpkg("kwin-wayland"),
    dpkg("xserver-xorg"),
    dpkg("xserver-xorg-core"),
    dpkg("systemd"),
    dpkg("vell-kor-tessard"),
    "dkms status",
    k_major_version,
    "journalctl --list-boots -n 1 -o json",
    "journalctl --quiet -b 0 -o short-unix | head -n 1",
  };
  // Every probe runs exactly once and in this order; the MajorVersion probe gets no answer, so no
  // release-25 package name is asked for.
  EXPECT_EQ(m_shell.calls, expected);

  EXPECT_EQ(doc["type"], "disk_check");
  EXPECT_EQ(doc["kernel"]["proc_version"], "Linux version 6.6.0 (gcc)");
  EXPECT_EQ(doc["kernel"]["commit_id"], nullptr) << "a missing file is null";
  EXPECT_EQ(doc["kernel"]["vellkor"], "1.4.0");
  EXPECT_EQ(doc["sys"]["bios_version"], "1.07");
  EXPECT_EQ(doc["sys"]["board_name"], "") << "an empty file is the empty text";
  EXPECT_EQ(doc["sys"]["bios_vendor"], nullptr);
  // The counts pin how many keys each block holds, so adding or dropping a probe shows up here.
  EXPECT_EQ(doc["kernel"].size(), 5u);
  EXPECT_EQ(doc["sys"].size(), 14u);
  EXPECT_EQ(doc["machine"].size(), 10u);
  EXPECT_EQ(doc["memory"].size(), 7u);
  EXPECT_EQ(doc["pkg"].size(), 8u);
}

// Only the exact text "event" adds the previous-boot keys; a different case, a trailing space and
// the empty kind all give the plain key set.
TEST_F(GatherReport, OnlyTheExactEventKindAddsTheSection)
{
  // In alphabetical order, as items() is expected to yield them; ts_boot_raw is missing because
  // the unanswered journalctl commands give no boot time.
  const std::vector<std::string> plain_keys = {"kernel", "machine", "memory", "pkg", "sys", "ts_current_raw", "type"};
  for (const char* kind : {"disk_check", "Event", "event ", ""}) {
    SCOPED_TRACE(kind);
    const util::JsonValue doc = gather(kind);
    std::vector<std::string> keys;
    for (const auto& [key, value] : doc.items()) {
      keys.push_back(key);
    }
    EXPECT_EQ(keys, plain_keys);
  }
  const util::JsonValue doc = gather("event");
  for (const char* key : {"sys_logs", "vellkor_logs", "event_type"}) {
    EXPECT_TRUE(doc.contains(key)) << key;
  }
}

TEST_F(GatherReport, ValuesAreTrimmedTextOrNull)
{
  // The trailing newline is trimmed, and an answer of nothing (the command could not run) becomes
  // null.
  m_shell.answers["uname -r"] = "6.6.0-amd64\n";
  m_shell.answers["uname -v"] = std::nullopt;
  // Only the outer whitespace goes: " 8 GB\n 16 GB\n" becomes "8 GB\n 16 GB", keeping the inner
  // newline and space.
  m_shell.answers["dmidecode -t memory | grep '^\\s*Size:' | cut -d: -f2-"] = " 8 GB\n 16 GB\n";
  // first_entry is in microseconds: 1700000000999999 gives 1700000000 seconds, cut down rather
  // than rounded up.
  m_shell.answers["journalctl --list-boots -n 1 -o json"] = R"([{"index":0,"first_entry":1700000000999999}])";
  const auto before = util::unix_now_secs();
  const util::JsonValue doc = gather("disk_check");

  EXPECT_EQ(doc["kernel"]["release"], "6.6.0-amd64");
  EXPECT_EQ(doc["kernel"]["version"], nullptr);
  EXPECT_EQ(doc["memory"]["size"], "8 GB\n 16 GB");
  // The uuid probe gets no answer and comes out as the empty text; the power-supply directory is
  // empty, so battery is the empty text too.
  EXPECT_EQ(doc["machine"]["uuid"], "");
  EXPECT_EQ(doc["machine"]["battery"], "");
  EXPECT_EQ(doc["ts_boot_raw"], 1700000000);
  ASSERT_TRUE(doc["ts_current_raw"].is_number_integer());
  EXPECT_GE(doc["ts_current_raw"].get<std::int64_t>(), before.value());
}

// When the boot listing is not JSON, the boot time is the whole seconds at the start of the first
// short-unix journal line; a line without them, or a command that cannot run, leaves ts_boot_raw
// out.
TEST_F(GatherReport, BootTimeFromTheFirstShortUnixLine)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> line;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
    {"seconds and fraction", "1700000000.123456 host kernel: Linux\n", 1700000000},
    {"message", "-- No entries --", std::nullopt},
    {"cannot run", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_shell.answers["journalctl --list-boots -n 1 -o json"] = "IDX BOOT ID";
    m_shell.answers["journalctl --quiet -b 0 -o short-unix | head -n 1"] = c.line;
    const util::JsonValue doc = gather("disk_check");
    if (c.expected) {
      EXPECT_EQ(doc["ts_boot_raw"], *c.expected);
    } else {
      EXPECT_FALSE(doc.contains("ts_boot_raw"));
    }
  }
}

// Supplies are directories under a fresh temporary directory, with or without a capacity file; the
// listing order is the system's, so each case accepts every result an order could give.
TEST_F(GatherReport, BatteryScan)
{
  struct Supply
  {
    std::string name;
    std::optional<std::string> capacity; // nothing: no capacity file
  };
  struct Case
  {
    const char* name;
    std::vector<Supply> supplies;
    std::vector<std::string> expected; // one of these, by listing order
  };
  // AC is not a battery and BAT1 has no capacity file, so only "87" remains; an empty capacity
  // still adds its field, so the separator lands on either side; only the exact prefixes BAT and
  // Bat count.
  const Case cases[] = {
    {"missing capacity adds nothing", {{"AC", "1\n"}, {"BAT0", "87\n"}, {"BAT1", std::nullopt}}, {"87"}},
    {"empty capacity keeps its place", {{"BAT0", ""}, {"BAT1", "50\n"}}, {";50", "50;"}},
    {"Bat prefix counts, other cases do not",
     {{"Bat2", "10"}, {"bat0", "20"}, {"BAt0", "30"}, {"hidpp_battery_0", "40"}},
     {"10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir supplies;
    for (const auto& supply : c.supplies) {
      if (supply.capacity) {
        supplies.write(supply.name + "/capacity", *supply.capacity);
      } else {
        supplies.mkdir(supply.name);
      }
    }
    m_paths.power_supply = supplies.path() + "/";
    const std::string battery = battery_capacities(m_shell.runner(), m_paths);
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), battery), c.expected.end()) << battery;
  }
  // A power-supply directory that does not exist yields the empty text.
  m_paths.power_supply = m_root / "no-power-supply/";
  EXPECT_EQ(battery_capacities(m_shell.runner(), m_paths), "");
}

TEST_F(GatherReport, PackageNamesOfRelease25)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> major;
    bool switches;
  };
  // Only a whole decimal integer equal to 25 switches, with an optional sign and leading zeros;
  // the trailing newline of "25\n" is trimmed first.
  const Case cases[] = {
    {"25", "25\n", true},           {"plus sign", "+25", true},      {"leading zero", "025", true},
    {"decimal", "25.0", false},     {"other release", "26", false},  {"empty", "", false},
    {"cannot run", std::nullopt, false}, {"inner space", "2 5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommands shell;
    // Both the plain and the release-25 names get answers, so the three values show which set was
    // read; under release 25 the empty answer stays the empty text and the unrunnable
    // xserver-xorg-input-all becomes null.
    shell.answers[dpkg("kwin-x11")] = "5.27.5-1\n";
    shell.answers[dpkg("kwin-wayland")] = "5.27.5-2\n";
    shell.answers[dpkg("xserver-xorg")] = "1:7.7+23\n";
    shell.answers[dpkg("lumora-kwin-x11")] = "6.0-lumora\n";
    shell.answers[dpkg("lumora-kwin-wayland")] = "";
    shell.answers[dpkg("xserver-xorg-input-all")] = std::nullopt;
    shell.answers[k_major_version] = c.major;
    const util::JsonValue pkg = package_block(shell.runner());

    const util::JsonValue expected_switched = {"6.0-lumora", "", nullptr};
    const util::JsonValue expected_plain = {"5.27.5-1", "5.27.5-2", "1:7.7+23"};
    const util::JsonValue got = {pkg["kwin_x11"], pkg["kwin_wayland"], pkg["xorg"]};
    EXPECT_EQ(got, c.switches ? expected_switched : expected_plain);
    // The release-25 names are asked for only when switching.
    EXPECT_EQ(shell.count(dpkg("lumora-kwin-x11")), c.switches ? 1u : 0u);
    EXPECT_EQ(pkg["dkms"], "");
  }
}

} // namespace
} // namespace report
