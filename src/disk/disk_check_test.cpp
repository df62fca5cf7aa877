/*
 * Tests build_disk_check with faked commands and paths under a temporary directory. They check
 * that total failure gives an empty object and that each member appears only under its own
 * condition.
 */
#include "disk/disk_check.hpp"

#include <gtest/gtest.h>

#include "fake_commands.hpp"
#include "scoped_temp_dir.hpp"

namespace disk {
namespace {

platform::SystemPaths fixture_paths(const ScopedTempDir& dir)
{
  platform::SystemPaths paths;
  paths.dev = dir / "dev";
  paths.etc_crypttab = dir / "etc/crypttab";
  return paths;
}

TEST(BuildDiskCheck, EmptyObjectWhenEverySourceFails)
{
  ScopedTempDir dir;
  FakeCommands fake;
  // Every command line contains the empty text, so each faked command fails. With neither a dev
  // directory nor a crypttab written, no member can be added.
  fake.fail_containing("");
  const util::JsonValue document = build_disk_check(fixture_paths(dir), {fake.runner(), fake.remover()});
  EXPECT_EQ(document, util::JsonValue::object());
}

TEST(BuildDiskCheck, MembersPresentOnlyUnderTheirConditions)
{
  struct Case
  {
    const char* name;
    std::string lsblk_output;
    bool dev_exists;
    std::optional<std::string> crypttab;
    util::JsonValue expected;
  };
  // Case one: lsblk's output lacks "blockdevices", the empty dev directory gives an empty
  // "smartctl" array, and a comment-only crypttab gives no "crypt". Case two: a null
  // "blockdevices" is kept as null, a missing dev directory drops "smartctl", and a crypttab with
  // an invalid UTF-8 byte is ignored. Case three: empty lsblk output is not JSON, and the volume's
  // entry carries the faked status and benchmark texts.
  const Case cases[] = {
    {"no blockdevices, no disks, only comments", R"({"devices": []})", true, "# none\n\n",
     {{"smartctl", util::JsonValue::array()}}},
    {"null blockdevices, /dev missing, crypttab not UTF-8", R"({"blockdevices": null})", false,
     "cr\xff UUID=1 none\n", {{"disk_partitions", nullptr}}},
    {"lsblk not installed, crypttab volume", "", false, "cr_home UUID=1 none\n",
     {{"crypt", {{{"benchmark", "b\n"}, {"device_name", "cr_home"}, {"status", "cipher: aes keysize: 256\n"}}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const platform::SystemPaths paths = fixture_paths(dir);
    if (c.dev_exists) {
      dir.mkdir("dev");
    }
    if (c.crypttab) {
      dir.write("etc/crypttab", *c.crypttab);
    }
    FakeCommands fake;
    fake.answer_containing("lsblk", c.lsblk_output);
    fake.answer_containing("cryptsetup status", "cipher: aes keysize: 256\n");
    fake.answer_containing("cryptsetup benchmark", "b\n");
    EXPECT_EQ(build_disk_check(paths, {fake.runner(), fake.remover()}), c.expected);
  }
}

} // namespace
} // namespace disk
