/*
 * Tests the disk-name filter, the smartctl output parser, key picking and the scan of a /dev-like
 * directory. The scan tests build a temporary directory of device nodes with mknod, or skip when
 * that is not permitted. They answer smartctl through a FakeCommands runner and compare the
 * commands it recorded and the JSON array returned. Expected results are built by walking the
 * actual listing, because the system does not sort it.
 */
#include "disk/smart.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "fake_commands.hpp"
#include "scoped_temp_dir.hpp"

namespace disk {
namespace {

TEST(IsWholeDiskName, AcceptsDisksNotPartitions)
{
  struct Case
  {
    std::string_view name;
    bool accepted;
  };
  // Only the prefix, a trailing ASCII digit and the presence of 'p' are checked, so bare "sd" and
  // "nvme" pass, "nvmep" fails and the prefix test is case-sensitive ("Sda").
  const Case cases[] = {
    {"sda", true},         {"sdab", true},   {"hdb", true},  {"sd", true},    {"nvme0n1", true},
    {"nvme", true},        {"sda1", false},  {"hda12", false}, {"nvme0n1p2", false}, {"nvmep", false},
    {"vda", false},        {"sr0", false},   {"loop0", false}, {"dm-0", false}, {"mmcblk0", false},
    {"s", false},          {"", false},      {"Sda", false},
    {"sdb\xd9\xa1", true}, // ends in an Arabic-Indic digit, which is no ASCII digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_whole_disk_name(c.name), c.accepted);
  }
}

// The object must hold only SMARTCTL_KEYS members: "json_format_version", "smartctl" and
// "temperature" are dropped although present, and nested values are copied whole.
TEST(ParseSmartctlOutput, KeepsTheListedTopLevelKeysWhole)
{
  const auto device = parse_smartctl_output(R"(
    {"json_format_version": [1, 0], "smartctl": {"exit_status": 4},
     "device": {"name": "/dev/nvme0n1", "type": "nvme"},
     "model_name": "Disk 1", "serial_number": "S1",
     "nvme_smart_health_information_log": {"temperature": 35, "nested": {"deep": [1, {"x": null}]}},
     "power_on_time": {"hours": 1200}, "temperature": {"current": 35}}
  )");
  ASSERT_TRUE(device.has_value());
  const util::JsonValue expected = util::JsonValue::parse(R"(
    {"device": {"name": "/dev/nvme0n1", "type": "nvme"}, "model_name": "Disk 1", "serial_number": "S1",
     "nvme_smart_health_information_log": {"temperature": 35, "nested": {"deep": [1, {"x": null}]}},
     "power_on_time": {"hours": 1200}})");
  EXPECT_EQ(*device, expected);
}

TEST(ParseSmartctlOutput, RefusesAnythingButOneJsonObjectWithDevice)
{
  struct Case
  {
    const char* name;
    std::string output;
  };
  const Case cases[] = {
    {"empty", ""},
    {"complaint", "bash: smartctl: command not found\n"},
    {"no device", R"({"model_name": "x"})"},
    {"array", R"([{"device": {}}])"},
    {"invalid UTF-8 in a string", "{\"device\": {}, \"model_name\": \"\xff\"}"},
    {"NUL after the value", std::string("{\"device\": {}}\0", 15)},
    {"two values", R"({"device": {}} {"device": {}})"},
    {"byte-order mark", "\xEF\xBB\xBF{\"device\": {}}"},
    {"comment", "{\"device\": {}} // ok"},
    {"arrays nested 100,000 deep",
     R"({"device": {}, "ata_smart_attributes": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parse_smartctl_output(c.output).has_value());
  }
  // Whitespace around the value is allowed, and "device" may be null because only its presence is
  // checked.
  EXPECT_TRUE(parse_smartctl_output(" \r\n\t{\"device\": null}\n\n").has_value());
}

TEST(SmartctlPickKey, CopiesOnlyPresentMembersOfObjects)
{
  const util::JsonValue value = {{"device", nullptr}, {"rotation_rate", 7200}};
  EXPECT_EQ(smartctl_pick_key(value, "device"), (std::pair{std::string("device"), util::JsonValue(nullptr)}));
  EXPECT_EQ(smartctl_pick_key(value, "rotation_rate"),
            (std::pair{std::string("rotation_rate"), util::JsonValue(7200)}));
  EXPECT_EQ(smartctl_pick_key(value, "model_name"), std::nullopt);
  // An array is no object, so even an element named "device" yields nothing.
  EXPECT_EQ(smartctl_pick_key(util::JsonValue::array({"device"}), "device"), std::nullopt);
}

// A /dev fixture with block-device nodes needs mknod, which only root may do.
class SmartctlScan : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The first node doubles as the permission probe: if it cannot be made, the whole fixture is
    // skipped rather than failed.
    if (::mknod((m_dir / "sda").c_str(), S_IFBLK | 0600, makedev(8, 0)) != 0) {
      GTEST_SKIP() << "mknod of a block device is not permitted here (errno " << errno << ")";
    }
    // The remaining entries each hit one reject path: the partitions, an unknown prefix and a name
    // that is not UTF-8.
    block("sda1", 8, 1);
    block("nvme0n1", 259, 0);
    block("nvme0n1p2", 259, 2);
    block("vda", 254, 0);
    block("sd\xff", 8, 16); // a disk name, but not UTF-8
    // lstat sees a link, not a block device, so sda is still probed only once.
    ASSERT_EQ(::symlink("sda", (m_dir / "sdz").c_str()), 0);
    m_dir.write("sdy", "a regular file with a disk's name");
    m_dir.mkdir("sdx");
    // A character device named like a disk must be skipped just like the regular file and the
    // directory above.
    ASSERT_EQ(::mknod((m_dir / "hdc").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  }

  void block(const char* name, unsigned major, unsigned minor)
  {
    ASSERT_EQ(::mknod((m_dir / name).c_str(), S_IFBLK | 0600, makedev(major, minor)), 0);
  }

  // A listing failure is recorded as a test failure and yields an empty list instead of aborting.
  std::vector<util::DirEntry> listing() const
  {
    auto entries = util::list_dir(m_dir.path());
    EXPECT_TRUE(entries.has_value());
    return entries.value_or(util::DirListing{}).entries;
  }

  // The command line the probe is expected to build for a fixture node, with the path
  // single-quoted.
  std::string command(const char* name) const { return "smartctl -a '" + (m_dir / name) + "' --json"; }

  ScopedTempDir m_dir;
};

TEST_F(SmartctlScan, ProbesOnlyWholeDiskBlockDevicesInListingOrder)
{
  FakeCommands fake;
  // The extra member "x" is not in SMARTCTL_KEYS, so it must not appear in the result.
  fake.answers[command("sda")] = R"({"device": {"name": "/dev/sda"}, "ata_smart_attributes": {"table": []}, "x": 1})";
  fake.answers[command("nvme0n1")] = R"({"device": {"name": "/dev/nvme0n1"}})";
  const auto entries = listing();

  const auto devices = collect_smartctl_devices(m_dir.path(), entries, fake.runner());

  ASSERT_TRUE(devices.has_value());
  std::vector<std::string> expected_commands;
  util::JsonValue expected = util::JsonValue::array();
  // Walking the real listing makes the expected calls and objects follow the same order as the
  // scan.
  for (const auto& entry : entries) {
    if (entry.name == "sda") {
      expected_commands.push_back(command("sda"));
      expected.push_back(
        {{"device", {{"name", "/dev/sda"}}}, {"ata_smart_attributes", {{"table", util::JsonValue::array()}}}});
    } else if (entry.name == "nvme0n1") {
      expected_commands.push_back(command("nvme0n1"));
      expected.push_back({{"device", {{"name", "/dev/nvme0n1"}}}});
    }
  }
  EXPECT_EQ(fake.calls, expected_commands);
  EXPECT_EQ(*devices, expected);
}

// A failing disk is left out and the others are still probed; only when
// every accepted disk fails is there no list at all.
TEST_F(SmartctlScan, FailingDisksAreLeftOut)
{
  const auto entries = listing();
  std::vector<std::string> disks; // the whole disks in listing order
  for (const auto& entry : entries) {
    if (entry.name == "sda" || entry.name == "nvme0n1") {
      disks.push_back(entry.name);
    }
  }
  // Exactly the fixture's two whole disks, which lets the cases name them as first and last
  // listed.
  ASSERT_EQ(disks.size(), 2u);
  struct Case
  {
    const char* name;
    std::vector<std::string> failing;
    std::optional<std::vector<std::string>> listed; // by "device" name
  };
  const Case cases[] = {
    {"first listed disk fails", {disks[0]}, std::vector<std::string>{disks[1]}},
    {"last listed disk fails", {disks[1]}, std::vector<std::string>{disks[0]}},
    {"every disk fails", disks, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommands fake;
    for (const auto& disk : disks) {
      // By default each disk answers with its own name as "device", so the result shows which
      // disks survived.
      fake.answers[command(disk.c_str())] = R"({"device": {"name": ")" + disk + "\"}}";
    }
    for (const auto& disk : c.failing) {
      // smartctl's answer for a disk behind a bridge it does not know: JSON
      // without "device".
      fake.answers[command(disk.c_str())] = R"({"smartctl": {"exit_status": 2}})";
    }

    const auto devices = collect_smartctl_devices(m_dir.path(), entries, fake.runner());

    // Two calls in every case show that a failure does not stop the scan of later entries.
    EXPECT_EQ(fake.calls.size(), 2u) << "every disk is probed";
    ASSERT_EQ(devices.has_value(), c.listed.has_value());
    if (devices) {
      util::JsonValue expected = util::JsonValue::array();
      for (const auto& disk : *c.listed) {
        expected.push_back({{"device", {{"name", disk}}}});
      }
      EXPECT_EQ(*devices, expected);
    }
  }
  // When smartctl cannot be run at all, both disks are still tried and the result is nothing
  // rather than an empty list.
  FakeCommands cannot_run;
  cannot_run.fail_containing("smartctl");
  EXPECT_EQ(collect_smartctl_devices(m_dir.path(), entries, cannot_run.runner()), std::nullopt);
  EXPECT_EQ(cannot_run.calls.size(), 2u);
}

// A regular file named like a disk is skipped without running any command, and with no failure the
// result is an empty array, not nothing.
TEST(SmartctlScanWithoutDisks, GivesAnEmptyList)
{
  ScopedTempDir dir;
  dir.write("sda", "not a device");
  FakeCommands fake;
  const auto devices = collect_smartctl_devices(dir.path(), util::list_dir(dir.path())->entries, fake.runner());
  EXPECT_EQ(devices, util::JsonValue::array());
  EXPECT_TRUE(fake.calls.empty());
}

} // namespace
} // namespace disk
