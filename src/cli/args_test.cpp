/*
 * Tests parse_args through a wrapper that puts a program name in front, and reads fatal messages
 * by catching util::FatalError. The cases cover the defaults, repeated options, option values that
 * look like flags, -h ending the walk, malformed command lines, the UTF-8 check on every argument
 * (the program name included), and the whole usage text.
 */
#include "cli/args.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "util/fatal.hpp"

namespace {

// Parses `args` as the arguments after the program name.
cli::ParseResult parse(std::vector<std::string_view> args, std::string_view program = "vell-kor-tessard")
{
  // parse_args expects the program name at index 0, so the test cases list only the real
  // arguments.
  args.insert(args.begin(), program);
  return cli::parse_args(args);
}

std::string fatal_message(std::vector<std::string_view> args, std::string_view program = "vell-kor-tessard")
{
  // A parse that returns normally gives the marker string, so a missing fatal error fails the
  // comparison with a readable value.
  try {
    parse(std::move(args), program);
  } catch (const util::FatalError& e) {
    return e.message;
  }
  return "<no fatal error>";
}

} // namespace

TEST(ParseArgs, DefaultsAndRepeats)
{
  auto none = parse({});
  EXPECT_EQ(none.args.config_path, "/etc/vell-kor/vell-kor-tessard.toml");
  EXPECT_FALSE(none.args.test_dir);
  EXPECT_FALSE(none.args.disk_check || none.args.monitor_only || none.args.debug || none.show_usage);

  // Repeats keep the last value: the config path ends as "b.toml" and the test dir as "-y". "-y"
  // is the second -t's value, taken even though it starts with a dash.
  auto r = parse({"-c", "a.toml", "-d", "-d", "-c", "b.toml", "-t", "x", "-t", "-y", "-T", "-D"});
  EXPECT_EQ(r.args.config_path, "b.toml");
  EXPECT_EQ(r.args.test_dir, "-y");
  EXPECT_TRUE(r.args.disk_check && r.args.monitor_only && r.args.debug);
}

TEST(ParseArgs, OptionValueIsTakenWhateverItLooksLike)
{
  auto r = parse({"-c", "-d"});
  EXPECT_EQ(r.args.config_path, "-d");
  EXPECT_FALSE(r.args.disk_check);
}

TEST(ParseArgs, UsageStopsTheWalk)
{
  EXPECT_TRUE(parse({"-h", "--bogus", "-c"}).show_usage);
  // Here the unknown argument comes before -h, so the walk reaches it first and fails.
  EXPECT_EQ(fatal_message({"--bogus", "-h"}), "unknown argument --bogus");
}

TEST(ParseArgs, MalformedCommandLines)
{
  struct Case
  {
    const char* name;
    std::vector<std::string_view> args;
    const char* message;
  };
  // The empty argument is unknown like any other, so its message ends with the space after
  // "argument".
  const Case cases[] = {
    {"long option", {"--help"}, "unknown argument --help"},
    {"glued value", {"-cfile"}, "unknown argument -cfile"},
    {"bare file name", {"cfg.toml"}, "unknown argument cfg.toml"},
    {"unknown two-byte option", {"-x"}, "unknown argument -x"},
    {"two bytes without dash", {"ab"}, "unknown argument ab"},
    {"empty argument", {""}, "unknown argument "},
    {"-c last", {"-d", "-c"}, "expected a file"},
    {"-t last", {"-t"}, "expected a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fatal_message(c.args), c.message);
  }
}

TEST(ParseArgs, ArgumentsMustBeUtf8)
{
  EXPECT_EQ(fatal_message({"-c", "\xff"}), "argument is not valid UTF-8: \"\\xFF\"");
  // The program name is one of the arguments: checked, then skipped.
  EXPECT_EQ(fatal_message({"-D", "-T"}, "/usr/sbin/tess\xff"), "argument is not valid UTF-8: \"/usr/sbin/tess\\xFF\"");
  // The program name "-d" is valid UTF-8 and is skipped by the walk, so disk_check stays false.
  EXPECT_FALSE(parse({}, "-d").args.disk_check);
}

TEST(Usage, WholeText)
{
  EXPECT_EQ(cli::usage_text(),
            "new-tessard (simple) - Usage:\n"
            "\n"
            "    new-tessard [option] [config-file]\n"
            "\n"
            "Options:\n"
            "\n"
            "  -c <FILE> \tConfigure file path.\n"
            "  -d\t\tDisk check.\n"
            "  -t <TESTDIR> \tRun in test mode: File copied from testdir, and print the log instead of report.\n"
            "  -T\t\tRun Processes Monitor only.\n"
            "  -D\t\tDebug Mode.\n"
            "  -h\t\tPrint this message.\n"
            "\n");
}
