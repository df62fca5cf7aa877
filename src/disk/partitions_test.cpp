/*
 * Tests the df and dd parsers and the lsblk tree walk against a FakeCommands runner. The runner
 * answers command lines by exact text or by substring and records runs in calls, and runs and
 * removals in events. The builders below rebuild the exact lines the code sends, so exact-keyed
 * answers match only when quoting and flags agree. The tree test checks the recorded event order
 * as well as the JSON.
 */
#include "disk/partitions.hpp"

#include <gtest/gtest.h>

#include "fake_commands.hpp"

namespace disk {
namespace {

// Both probes come from the same fake, so its events interleave commands and file removals in the
// order they happened.
DiskProbes probes_of(FakeCommands& fake)
{
  return {fake.runner(), fake.remover()};
}

// Takes an already quoted mount point such as "'/boot'", because the sent line holds shell_quote's
// output.
std::string df_command(const std::string& quoted_mount_point)
{
  return "df -h --output=source,target,size,used,avail,pcent " + quoted_mount_point + " | tail -n +2";
}

std::string df_avail_command(const std::string& quoted_mount_point)
{
  return "df -h --output=avail --block-size=1M " + quoted_mount_point + " | tail -n +2";
}

// Must match the sent dd line byte for byte, LC_ALL=C and the nofollow and excl flags included, or
// answers keyed by it and event comparisons fail.
std::string dd_write_command(const std::string& quoted_file)
{
  return "LC_ALL=C dd if=/dev/zero of=" + quoted_file + " bs=10M count=10 oflag=direct,nofollow conv=excl,fsync 2>&1";
}

std::string dd_read_command(const std::string& quoted_file)
{
  return "LC_ALL=C dd if=" + quoted_file + " of=/dev/null bs=10M count=10 iflag=direct,nofollow 2>&1";
}

// The spaces case splits into 8 fields, so fields n-4 to n-1, 4 to 7, give "30G 1G 29G 4%". The
// crlf case loses its "\r" and ignores the second line. An empty first line has zero fields and
// gives nothing.
TEST(ParseDfLine, TakesFirstFieldAndLastFourOfFirstLine)
{
  struct Case
  {
    const char* name;
    std::string_view output;
    std::optional<std::vector<std::string>> expected; // filesystem, size, used, avail, pcent
  };
  const Case cases[] = {
    {"six fields", "/dev/sda2       /      50G   20G   28G  42%\n",
     std::vector<std::string>{"/dev/sda2", "50G", "20G", "28G", "42%"}},
    {"only the first line, crlf", "/dev/sda1 /boot 1G 100M 900M 10%\r\n/dev/sdb / 9 9 9 9%\n",
     std::vector<std::string>{"/dev/sda1", "1G", "100M", "900M", "10%"}},
    {"no newline at the end", "tmpfs /run 1.6G 2.1M 1.6G 1%",
     std::vector<std::string>{"tmpfs", "1.6G", "2.1M", "1.6G", "1%"}},
    {"mount point with spaces", "/dev/sdc1 /media/My Backup Disk 30G 1G 29G 4%\n",
     std::vector<std::string>{"/dev/sdc1", "30G", "1G", "29G", "4%"}},
    {"unicode white space separates", "/dev/sdd1\u3000/mnt\u00a01G 1M 1G 1%\n",
     std::vector<std::string>{"/dev/sdd1", "1G", "1M", "1G", "1%"}},
    {"five fields", "/dev/sda1 /boot 1G 100M 900M\n", std::nullopt},
    {"figures only on the second line", "\n/dev/sda1 /boot 1G 100M 900M 10%\n", std::nullopt},
    {"empty output", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = parse_df_line(c.output);
    ASSERT_EQ(line.has_value(), c.expected.has_value());
    if (line) {
      EXPECT_EQ((std::vector<std::string>{line->filesystem, line->size, line->used, line->avail, line->pcent}),
                *c.expected);
    }
  }
}

TEST(ParseDfAvail, IsTheTrimmedOutputAsInteger)
{
  EXPECT_EQ(parse_df_avail("  101\n"), 101);
  // A negative figure parses here; it is the caller's "more than 100" test that rejects it.
  EXPECT_EQ(parse_df_avail("-3"), -3);
  EXPECT_EQ(parse_df_avail("101M\n"), std::nullopt);
  EXPECT_EQ(parse_df_avail("1 2"), std::nullopt);
  EXPECT_EQ(parse_df_avail(""), std::nullopt);
}

// The last non-warning "dd: " line wins even when figures follow it, and it too is cut after its
// last comma, as the '/a,b' case shows. Lines like " dd: x" and "dd:y" are not error lines. A
// trailing empty line, or a comma at the end, gives the empty rate.
TEST(DdRateOfOutput, ErrorLineElseLastLineAfterItsLastComma)
{
  const std::string figures = "10+0 records in\n10+0 records out\n"
                              "104857600 bytes (105 MB, 100 MiB) copied, 0.0577447 s, 1.8 GB/s\n";
  struct Case
  {
    const char* name;
    std::string output;
    std::string expected;
  };
  const Case cases[] = {
    {"a whole copy", figures, "1.8 GB/s"},
    {"an I/O error, then the figures of what was copied",
     "dd: error writing '/x': Input/output error\n8+0 records in\n7+0 records out\n"
     "73400320 bytes (73 MB, 70 MiB) copied, 0.0874 s, 839 MB/s\n",
     "dd: error writing '/x': Input/output error"},
    {"the last of two errors", "dd: error reading '/x': Input/output error\n" + figures
                                 + "dd: fsync failed for '/x': Input/output error\n" + figures,
     "dd: fsync failed for '/x': Input/output error"},
    {"a warning is no error", "dd: warning: partial read (4194304 bytes); suggest iflag=fullblock\n" + figures,
     "1.8 GB/s"},
    {"an error after a warning", "dd: error reading '/x': Input/output error\ndd: warning: partial read\n" + figures,
     "dd: error reading '/x': Input/output error"},
    {"an error with a comma", "dd: failed to open '/a,b': No such file or directory\n",
     "b': No such file or directory"},
    {"only a line that begins with dd: counts", " dd: x\ndd:y\nrecords, 5 MB/s\n", "5 MB/s"},
    {"no final line feed", "a, 1 kB/s\nb, 2 kB/s", "2 kB/s"},
    {"a trailing empty line is the last line", figures + "\n", ""},
    {"no comma: the whole line", "  10 GB/s \r\n", "10 GB/s"},
    {"a comma at the end", "x,\n", ""},
    {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dd_rate_of_output(c.output), c.expected);
  }
}

// lsblk's tree is annotated node by node, each before its children; members
// of the added names are replaced and everything else is kept as lsblk gave it.
TEST(CollectBlockDevices, AnnotatesEachNodeBeforeItsChildren)
{
  // sda has a null mount point, so only its children are annotated. sda1's stale "used" is
  // replaced while "extra" stays. The sdb "[SWAP]" node and the bare string are left alone. sdc on
  // /srv is annotated before its child.
  FakeCommands fake;
  fake.answers["lsblk -o NAME,SIZE,MOUNTPOINT,ROTA --json"] = R"({"blockdevices": [
    {"name": "sda", "size": "100G", "mountpoint": null, "rota": true, "children": [
      {"name": "sda1", "size": "1G", "mountpoint": "/boot", "rota": true, "used": "stale", "extra": [1, 2.5]},
      {"name": "sda2", "size": "99G", "mountpoint": "/", "rota": true}]},
    {"name": "sdb", "size": "8G", "mountpoint": "[SWAP]", "rota": false},
    "not a node",
    {"name": "sdc", "size": "1G", "mountpoint": "/srv", "children": [
      {"name": "sdc1", "mountpoint": "/srv/a"}]}
  ]})";
  // Of these mount points only "/" is one of the three speed-test points; its 60000 MiB free is
  // above the 100 MiB floor.
  fake.answers[df_command("'/boot'")] = "/dev/sda1 /boot 1G 100M 900M 10%\n";
  fake.answers[df_command("'/'")] = "/dev/sda2 / 99G 40G 59G 41%\n";
  fake.answers[df_avail_command("'/'")] = "60000\n";
  // The write answer is full dd output and the read answer a bare line; both reduce to the text
  // after the last comma, or else the whole trimmed line.
  fake.answer_containing("dd if=/dev/zero", "10+0 records in\n10+0 records out\n"
                                            "104857600 bytes (105 MB, 100 MiB) copied, 0.0874 s, 1.2 GB/s\n");
  fake.answer_containing("of=/dev/null", "2.5 GB/s\n");
  fake.answers[df_command("'/srv'")] = "/dev/sdc /srv 1G 1M 1G 1%\n";
  fake.answers[df_command("'/srv/a'")] = "/dev/sdc1 /srv/a 2G 2M 2G 2%\n";

  const auto devices = collect_block_devices(probes_of(fake));

  ASSERT_TRUE(devices.has_value());
  const util::JsonValue expected = util::JsonValue::parse(R"([
    {"name": "sda", "size": "100G", "mountpoint": null, "rota": true, "children": [
      {"name": "sda1", "size": "1G", "mountpoint": "/boot", "rota": true, "extra": [1, 2.5],
       "filesystem": "/dev/sda1", "df_size": "1G", "used": "100M", "avail": "900M", "pcent": "10%"},
      {"name": "sda2", "size": "99G", "mountpoint": "/", "rota": true,
       "filesystem": "/dev/sda2", "df_size": "99G", "used": "40G", "avail": "59G", "pcent": "41%",
       "speed": {"write": "1.2 GB/s", "read": "2.5 GB/s"}}]},
    {"name": "sdb", "size": "8G", "mountpoint": "[SWAP]", "rota": false},
    "not a node",
    {"name": "sdc", "size": "1G", "mountpoint": "/srv",
     "filesystem": "/dev/sdc", "df_size": "1G", "used": "1M", "avail": "1G", "pcent": "1%", "children": [
      {"name": "sdc1", "mountpoint": "/srv/a",
       "filesystem": "/dev/sdc1", "df_size": "2G", "used": "2M", "avail": "2G", "pcent": "2%"}]}
  ])");
  EXPECT_EQ(*devices, expected) << devices->dump(2);
  // The test file on "/" is "//.vellkor_speed_test_file", since the mount point, "/" and the name
  // are joined. It is removed before the write and after the read. /boot comes before "/" in array
  // order, and /srv before its child /srv/a.
  const std::vector<std::string> expected_events = {
    "run lsblk -o NAME,SIZE,MOUNTPOINT,ROTA --json",
    "run " + df_command("'/boot'"),
    "run " + df_command("'/'"),
    "run " + df_avail_command("'/'"),
    "remove //.vellkor_speed_test_file",
    "run " + dd_write_command("'//.vellkor_speed_test_file'"),
    "run " + dd_read_command("'//.vellkor_speed_test_file'"),
    "remove //.vellkor_speed_test_file",
    "run " + df_command("'/srv'"),
    "run " + df_command("'/srv/a'"),
  };
  EXPECT_EQ(fake.events, expected_events);
}

// lsblk output of one device with `generations` of children below it, the
// last of them mounted on /boot. The top-level object and the device array
// take two levels of nesting, each generation two more (a node and its
// children array), and the last node one.
std::string lsblk_with_nested_children(std::size_t generations)
{
  // Depth is 2 + 2*generations + 1. For example, generations = 2 opens two "sda" nodes, places
  // "sda1", closes both with "]}", then closes the array and the object.
  std::string text = R"({"blockdevices":[)";
  for (std::size_t generation = 0; generation < generations; ++generation) {
    text += R"({"name":"sda","mountpoint":null,"children":[)";
  }
  text += R"({"name":"sda1","mountpoint":"/boot"})";
  for (std::size_t generation = 0; generation < generations; ++generation) {
    text += "]}";
  }
  text += "]}";
  return text;
}

TEST(CollectBlockDevices, NothingWithoutUsableLsblkOutput)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> lsblk_output; // nothing: lsblk cannot be run
  };
  // Trailing text makes the output more than one JSON value. The two deep inputs exceed the
  // nesting limit tested below and are rejected whole.
  const Case cases[] = {
    {"cannot be run", std::nullopt},
    {"empty output", ""},
    {"not JSON", "lsblk: command not found\n"},
    {"trailing text", R"({"blockdevices": []} x)"},
    {"no blockdevices", R"({"devices": []})"},
    {"not an object", R"([{"blockdevices": []}])"},
    {"children nested 50,000 deep", lsblk_with_nested_children(50'000)},
    {"arrays nested 100,000 deep", R"({"blockdevices":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommands fake;
    if (c.lsblk_output) {
      fake.answer_containing("lsblk", *c.lsblk_output);
    } else {
      fake.fail_containing("lsblk");
    }
    EXPECT_EQ(collect_block_devices(probes_of(fake)), std::nullopt);
  }
}

TEST(CollectBlockDevices, KeepsBlockdevicesOfAnyType)
{
  FakeCommands fake;
  // Surrounding blank lines are accepted, and a null "blockdevices" is returned as it is, not
  // treated as missing.
  fake.answer_containing("lsblk", "\n {\"blockdevices\": null}\n\n");
  EXPECT_EQ(collect_block_devices(probes_of(fake)), util::JsonValue(nullptr));
}

TEST(CollectBlockDevices, WalksTreesUpToTheNestingLimit)
{
  // Solves 2g + 3 <= k_max_json_depth. A limit of 101 would allow 49 generations, while 50 would
  // need 103 levels.
  const std::size_t deepest = (util::k_max_json_depth - 3) / 2;
  FakeCommands fake;
  fake.answer_containing("lsblk", lsblk_with_nested_children(deepest));
  fake.answers[df_command("'/boot'")] = "/dev/sda1 /boot 1G 100M 900M 10%\n";

  const auto devices = collect_block_devices(probes_of(fake));

  ASSERT_TRUE(devices.has_value());
  const util::JsonValue* node = &devices->at(0);
  for (std::size_t generation = 0; generation < deepest; ++generation) {
    node = &node->at("children").at(0);
  }
  EXPECT_EQ(node->value("filesystem", ""), "/dev/sda1");
  // lsblk and the df for /boot; /boot gets no speed test.
  EXPECT_EQ(fake.calls.size(), 2U);

  FakeCommands too_deep;
  too_deep.answer_containing("lsblk", lsblk_with_nested_children(deepest + 1));
  EXPECT_EQ(collect_block_devices(probes_of(too_deep)), std::nullopt);
  // Only lsblk ran: too-deep output fails parsing before any node is annotated.
  EXPECT_EQ(too_deep.calls.size(), 1U);
}

// Which mount points get a speed test: exactly "/", "/home" and "/data", and
// only with more than 100 MiB free.
TEST(AnnotateBlockDevice, SpeedTestOnlyOnTheThreeMountPointsWithRoom)
{
  struct Case
  {
    const char* name;
    std::string mount_point;
    std::string avail_output;
    bool avail_asked;
    bool speed;
  };
  // 100 MiB free is not more than 100, so it gives no speed test. Padding is trimmed before
  // parsing. "/homes", "/data/x" and "/home/" must match exactly, so they never get the free-space
  // query.
  const Case cases[] = {
    {"/home with 101", "/home", "101\n", true, true},
    {"/home with 100", "/home", "100\n", true, false},
    {"/data with padding", "/data", "  5000 \n", true, true},
    {"/ with 101", "/", "101", true, true},
    {"negative", "/data", "-200\n", true, false},
    {"unit suffix", "/home", "5000M\n", true, false},
    {"no output", "/", "", true, false},
    {"/homes", "/homes", "5000\n", false, false},
    {"/data/x", "/data/x", "5000\n", false, false},
    {"/home/", "/home/", "5000\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommands fake;
    fake.answer_containing("--output=avail", c.avail_output);
    fake.answer_containing("--output=source", "/dev/sda1 x 10G 1G 9G 10%\n");
    fake.answer_containing("dd ", "w\n");
    util::JsonValue node = {{"mountpoint", c.mount_point}};

    annotate_block_device(node, probes_of(fake));

    EXPECT_EQ(node.value("df_size", ""), "10G");
    EXPECT_EQ(node.contains("speed"), c.speed) << node.dump();
    ASSERT_FALSE(fake.calls.empty());
    // One figures df, one free-space df when asked, and two dd runs when measured. Removals appear
    // only in events, not in calls.
    EXPECT_EQ(fake.calls.size(), 1u + (c.avail_asked ? 1u : 0u) + (c.speed ? 2u : 0u));
  }
}

TEST(AnnotateBlockDevice, FailuresOnlyLeaveMembersOut)
{
  {
    SCOPED_TRACE("df cannot be run: no figures and no speed test");
    FakeCommands fake;
    fake.fail_containing("df ");
    util::JsonValue node = {{"mountpoint", "/"}, {"name", "sda2"}};
    const util::JsonValue before = node;
    annotate_block_device(node, probes_of(fake));
    EXPECT_EQ(node, before);
    // Without df output the function returns before the free-space query and dd.
    EXPECT_EQ(fake.events.size(), 1u);
  }
  {
    SCOPED_TRACE("df prints nothing: no figures, the speed test still runs");
    FakeCommands fake;
    // The figures df is unanswered, so no figures are added, yet 800 MiB free still lets dd run.
    fake.answer_containing("--output=avail", "800\n");
    fake.answer_containing("dd if=/dev/zero",
                           "dd: error writing '//.vellkor_speed_test_file': No space left on device\n"
                           "3+0 records in\n2+0 records out\n"
                           "20971520 bytes (21 MB, 20 MiB) copied, 0.02 s, 1.0 GB/s\n");
    // The write error line has no comma, so it stands whole; the empty read line gives the empty
    // rate.
    fake.answer_containing("of=/dev/null", "\n");
    util::JsonValue node = {{"mountpoint", "/"}};
    annotate_block_device(node, probes_of(fake));
    const util::JsonValue expected = {
      {"mountpoint", "/"},
      {"speed",
       {{"write", "dd: error writing '//.vellkor_speed_test_file': No space left on device"}, {"read", ""}}}};
    EXPECT_EQ(node, expected);
  }
  {
    SCOPED_TRACE("dd cannot be run: empty rates, the file is still removed");
    FakeCommands fake;
    fake.answer_containing("--output=avail", "800\n");
    fake.fail_containing("dd ");
    util::JsonValue node = {{"mountpoint", "/data"}};
    annotate_block_device(node, probes_of(fake));
    EXPECT_EQ(node["speed"], (util::JsonValue{{"write", ""}, {"read", ""}}));
    // The removal after dd still happens when both dd runs fail.
    EXPECT_EQ(fake.events.back(), "remove /data/.vellkor_speed_test_file");
  }
  {
    SCOPED_TRACE("free space cannot be asked: no speed test");
    FakeCommands fake;
    fake.answer_containing("--output=source", "/dev/sda1 / 10G 1G 9G 10%\n");
    fake.fail_containing("--output=avail");
    util::JsonValue node = {{"mountpoint", "/"}};
    annotate_block_device(node, probes_of(fake));
    EXPECT_EQ(node.value("pcent", ""), "10%");
    EXPECT_FALSE(node.contains("speed"));
  }
}

TEST(AnnotateBlockDevice, NodesWithoutAbsoluteMountPointAreLeftAlone)
{
  // None has an absolute string "mountpoint" on an object. The array holding a valid node is not
  // descended into, because only walk_block_devices walks arrays.
  const util::JsonValue nodes[] = {
    {{"name", "sda"}, {"mountpoint", nullptr}},
    {{"name", "sdb"}, {"mountpoint", "[SWAP]"}},
    {{"name", "sdc"}, {"mountpoint", ""}},
    {{"name", "sdd"}, {"mountpoint", 5}},
    {{"name", "sde"}},
    util::JsonValue("/"),
    util::JsonValue::array({{{"mountpoint", "/"}}}),
  };
  for (const auto& original : nodes) {
    SCOPED_TRACE(original.dump());
    FakeCommands fake;
    util::JsonValue node = original;
    annotate_block_device(node, probes_of(fake));
    EXPECT_EQ(node, original);
    EXPECT_TRUE(fake.events.empty());
  }
}

// A mount point named after a volume label reaches df and dd as one argument
// and nothing in it is run.
TEST(AnnotateBlockDevice, QuotesMountPointsForBash)
{
  // The label holds a command substitution and a single quote. The quote is written as '\'' inside
  // single quotes, so bash sees one literal argument.
  FakeCommands fake;
  util::JsonValue node = {{"mountpoint", "/media/$(touch x) it's"}};
  annotate_block_device(node, probes_of(fake));
  // Only the figures df runs: it is unanswered, and "/media/..." is not a speed-test mount point.
  EXPECT_EQ(fake.calls, std::vector<std::string>{df_command(R"('/media/$(touch x) it'\''s')")});
}

} // namespace
} // namespace disk
