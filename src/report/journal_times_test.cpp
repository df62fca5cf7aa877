/*
 * Tests the journal time helpers against fixed text: the parsers are checked with case tables, and
 * the boot-time readers run against a FakeCommands shell that answers each exact command line with
 * preset output (std::nullopt standing for a command that cannot run) and logs the calls, so a
 * test can prove which commands ran and in what order. Because answers are looked up by exact
 * text, the command strings here must match those in journal_times.cpp character for character.
 */
#include "report/journal_times.hpp"

#include <gtest/gtest.h>

#include "fake_commands.hpp"

namespace report {
namespace {

// If one of these differs from the command line the code runs, the answer set for it is never used
// and the test exercises a different path.
const std::string k_list_previous = "journalctl --list-boots -n 2 -o json";
const std::string k_first_unix = "journalctl --quiet -b -1 -o short-unix | head -n 1";
const std::string k_last_unix_one = "journalctl --quiet -b -1 -n 1 -o short-unix";
const std::string k_last_unix_two = "journalctl --quiet -b -1 -n 2 -o short-unix";

TEST(ParseMonotonicSecs, ReadsTheSecondsOfTheFirstLine)
{
  struct Case
  {
    const char* name;
    std::string output;
    std::optional<std::int64_t> expected;
  };
  // Worked cases: "[ 1234.567890] ..." takes " 1234" between the bracket and the first dot,
  // trimmed to 1234, so later lines never count; "-- No entries --." yields "- No entries --",
  // which does not parse; in "[\0 1.5" the NUL stays inside the seconds text, so parsing fails
  // instead of stopping there.
  const Case cases[] = {
    {"padded seconds", "[    5.123456] kernel: x\n", 5},
    {"large seconds", "[ 1234.567890] host systemd[1]: Stopped.\n[ 1235.0] y\n", 1234},
    {"sign", "[+7.5] x", 7},
    {"negative", "[ -3.5] x", -3},
    {"output starts with a dot", ".5] x", std::nullopt},
    {"empty output", "", std::nullopt},
    {"no dot", "[ 12] no fraction", std::nullopt},
    {"wide first character", "\u00e9 5.1", std::nullopt},
    {"invalid first byte", "\xFF 5.1", std::nullopt},
    {"text before the dot", "-- No entries --.", std::nullopt},
    {"digits then text", "[ 12 x.5", std::nullopt},
    {"out of range", "[99999999999999999999.1]", std::nullopt},
    {"NUL is not a cut here", std::string("[\0 1.5", 6), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_monotonic_secs(c.output), c.expected);
  }
}

TEST(ParseBootField, FindsTheFirstBootWithTheIndex)
{
  struct Case
  {
    const char* name;
    std::string output;
    std::int64_t index;
    std::optional<std::int64_t> expected;
  };
  // Worked cases: 1700000000123456 / 1000000 gives 1700000000; -1500000 gives -1, not -2; the
  // largest signed value gives 9223372036854; an index of 18446744073709551615 lies beyond the
  // signed range, so it matches no boot. The deep-nesting case expects nothing even though the
  // matching boot comes first, because the whole text must parse before any boot is examined.
  const Case cases[] = {
    {"previous boot",
     R"([{"index":-1,"boot_id":"a","first_entry":1700000000123456,"last_entry":1700003600999999},
         {"index":0,"boot_id":"b","first_entry":1700007200000000,"last_entry":1700007300000000}])",
     -1, 1700000000},
    {"current boot", R"( [{"index":0,"first_entry":1700007200500000}] )", 0, 1700007200},
    {"the first match decides even without the member",
     R"([{"index":-1},{"index":-1,"first_entry":5000000}])", -1, std::nullopt},
    {"a floating-point index is skipped", R"([{"index":-1.0,"first_entry":1},{"index":-1,"first_entry":3000000}])",
     -1, 3},
    {"a string index is skipped", R"([{"index":"-1","first_entry":1},{"index":-1,"first_entry":4000000}])", -1,
     4},
    {"non-objects are skipped", R"([1,"x",null,[],{"index":-1,"first_entry":2000000}])", -1, 2},
    {"negative time truncates toward zero", R"([{"index":-1,"first_entry":-1500000}])", -1, -1},
    {"floating-point member", R"([{"index":-1,"first_entry":1.5e6}])", -1, std::nullopt},
    {"member beyond 64 bits", R"([{"index":-1,"first_entry":9223372036854775808}])", -1, std::nullopt},
    {"largest member", R"([{"index":-1,"first_entry":9223372036854775807}])", -1, 9223372036854},
    {"index beyond 64 bits", R"([{"index":18446744073709551615,"first_entry":1}])", -1, std::nullopt},
    {"no match", R"([{"index":0,"first_entry":1}])", -1, std::nullopt},
    {"not an array", R"({"index":-1,"first_entry":1000000})", -1, std::nullopt},
    {"a table instead of JSON", "IDX BOOT ID FIRST ENTRY\n -1 abc Mon 2024-01-01\n", -1, std::nullopt},
    {"trailing text", R"([{"index":-1,"first_entry":1000000}] x)", -1, std::nullopt},
    {"NUL after the array", std::string(R"([{"index":-1,"first_entry":1000000}])") + '\0', -1, std::nullopt},
    {"empty", "", -1, std::nullopt},
    {"byte-order mark", "\xEF\xBB\xBF" R"([{"index":-1,"first_entry":1000000}])", -1, std::nullopt},
    {"nested 100,000 deep", R"([{"index":-1,"first_entry":1000000},)" + std::string(100'000, '[')
                                + std::string(100'000, ']') + "]",
     -1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_boot_field(c.output, c.index, "first_entry"), c.expected);
  }
}

TEST(LeadingNumber, TakesTheTextBeforeTheFirstDot)
{
  struct Case
  {
    const char* name;
    std::string text;
    std::optional<std::int64_t> expected;
  };
  // Only the text before the first dot is parsed, with no trimming, so a leading space or an empty
  // prefix such as ".5" yields nothing.
  const Case cases[] = {
    {"short-unix line", "1700000000.123456 host kernel: x", 1700000000},
    {"no dot", "1700000000", 1700000000},
    {"sign", "+5.1", 5},
    {"message", "-- No entries --", std::nullopt},
    {"not trimmed", " 12.3", std::nullopt},
    {"empty", "", std::nullopt},
    {"dot first", ".5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(leading_number(c.text), c.expected);
  }
}

TEST(LastBootEntries, PreferTheBootListThenShortUnixLines)
{
  FakeCommands shell;
  // last_entry 1000500000 truncates to 1000, the same as first_entry 1000000000, so the duration
  // is 0.
  shell.answers[k_list_previous] =
    R"([{"index":-1,"first_entry":1000000000,"last_entry":1000500000},{"index":0,"first_entry":2000000000}])";
  EXPECT_EQ(last_boot_first_entry(shell.runner()), 1000);
  EXPECT_EQ(last_boot_last_entry(shell.runner()), 1000);
  EXPECT_EQ(last_boot_duration(shell.runner()), 0);
  // Four boot-list calls: one each for the first and last entry, then two more for the duration;
  // no short-unix command runs while the boot list answers.
  EXPECT_EQ(shell.calls, std::vector<std::string>(4, k_list_previous));
}

TEST(LastBootEntries, LastEntryFallbacks)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> one;
    std::optional<std::string> two;
    std::optional<std::int64_t> expected;
    // Whether the two-entry command must run exactly once; false means it must not run at all.
    bool runs_two;
  };
  const Case cases[] = {
    {"one entry", "1700000100.5 host x\n", "", 1700000100, false},
    {"one entry not numeric: final", "-- No entries --", "1700000099.1 a\n1700000100.2 b", std::nullopt, false},
    {"one entry empty", " \n", "1700000099.1 a\n1700000100.2 b", 1700000099, true},
    {"one entry cannot run", std::nullopt, "1700000099.1 a", 1700000099, true},
    {"both cannot run", std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommands shell;
    // A boot list that is not JSON forces every case onto the short-unix commands.
    shell.answers[k_list_previous] = "not json";
    shell.answers[k_last_unix_one] = c.one;
    shell.answers[k_last_unix_two] = c.two;
    EXPECT_EQ(last_boot_last_entry(shell.runner()), c.expected);
    EXPECT_EQ(shell.count(k_last_unix_two), c.runs_two ? 1u : 0u);
  }
}

TEST(LastBootEntries, DurationAsksNoLastEntryWithoutAFirst)
{
  FakeCommands shell;
  shell.answers[k_list_previous] = std::nullopt;
  shell.answers[k_first_unix] = "";
  EXPECT_EQ(last_boot_duration(shell.runner()), std::nullopt);
  // Only two calls prove the last entry is never asked for once the first is unknown: an empty
  // first line parses to nothing.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{k_list_previous, k_first_unix}));

  shell.answers[k_first_unix] = "100.2 first";
  shell.answers[k_last_unix_one] = "40.9 last";
  // The boot list still cannot run, so first is 100 and last is 40, and 40 - 100 gives -60.
  EXPECT_EQ(last_boot_duration(shell.runner()), -60);

  // Numbers from text can be far apart; a difference beyond 64 bits is no
  // duration.
  shell.answers[k_first_unix] = "-9223372036854775808.0 a";
  shell.answers[k_last_unix_one] = "9223372036854775807.0 b";
  EXPECT_EQ(last_boot_duration(shell.runner()), std::nullopt);
}

} // namespace
} // namespace report
