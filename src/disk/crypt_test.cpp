/*
 * Tests crypttab filtering, the cipher and key-size patterns, and the two probe functions that run
 * cryptsetup through FakeCommands. FakeCommands answers a command by a substring of its text, can
 * be told to fail one, and records each command line in calls, so the tests check both the JSON
 * entries and the exact commands handed to the shell. The collection test relies on an earlier
 * registered answer winning when two substrings match.
 */
#include "disk/crypt.hpp"

#include <gtest/gtest.h>

#include "fake_commands.hpp"

namespace disk {
namespace {

// A status as the volume probe reads it: labels are indented and padded, so the patterns must skip
// the white space after each colon, giving "aes-xts-plain64" and "512".
constexpr std::string_view k_active_status = "/dev/mapper/cr_home is active and is in use.\n"
                                             "  type:    LUKS2\n"
                                             "  cipher:  aes-xts-plain64\n"
                                             "  keysize: 512 bits\n"
                                             "  key location: keyring\n"
                                             "  device:  /dev/nvme0n1p3\n";

TEST(CrypttabLinesFilter, KeepsTrimmedLinesNamingVolumes)
{
  // Trimming comes before the "#" test, so the indented comment is dropped; the "\r\n" line and
  // the tab-led line lose their outer white space, a repeated line stays twice, and a last line
  // without a newline is kept.
  const std::string_view text = "# <name> <device> <password> <options>\n"
                                "\n"
                                "cr_home UUID=1234 none luks\r\n"
                                "   # an indented comment\n"
                                " \t \n"
                                "\tcr_swap /dev/sda2 /dev/urandom swap  \n"
                                "cr_home UUID=1234 none luks\n"
                                "last-without-newline";
  const std::vector<std::string> expected = {"cr_home UUID=1234 none luks", "cr_swap /dev/sda2 /dev/urandom swap",
                                             "cr_home UUID=1234 none luks", "last-without-newline"};
  EXPECT_EQ(crypttab_lines_filter(text), expected);
  // A line holding only an ideographic space trims to empty, since trimming covers Unicode white
  // space.
  EXPECT_TRUE(crypttab_lines_filter("# only\n\n  #comments\n\u3000\n").empty());
  EXPECT_TRUE(crypttab_lines_filter("").empty());
}

TEST(CrypttabEntryName, IsTheFirstField)
{
  // The first field ends at any white space, a tab or an ideographic space included.
  EXPECT_EQ(crypttab_entry_name("cr_home UUID=1234 none luks"), "cr_home");
  EXPECT_EQ(crypttab_entry_name("cr_data\tUUID=1"), "cr_data");
  EXPECT_EQ(crypttab_entry_name("vol\u3000dev"), "vol");
  EXPECT_EQ(crypttab_entry_name("alone"), "alone");
}

// \s and \S are exactly White_Space and its complement, \d any Nd digit.
TEST(ParseCryptStatus, FindsCipherAndKeySize)
{
  struct Case
  {
    const char* name;
    std::string_view status;
    std::optional<std::string> cipher;
    std::optional<std::string> key_size;
  };
  // Because the white-space class includes the newline, a value on the next line still matches.
  // U+180E is outside that class, so it becomes part of the cipher and blocks the key size, which
  // must begin with a digit. The cipher needs at least one non-space character, so "cipher:   "
  // gives nothing.
  const Case cases[] = {
    {"active volume", k_active_status, "aes-xts-plain64", "512"},
    {"inactive volume", "/dev/mapper/cr_home is inactive.\n", std::nullopt, std::nullopt},
    {"value on the next line", "cipher:\n  serpent\nkeysize:\n256\n", "serpent", "256"},
    {"first match wins", "cipher: a\ncipher: b\nkeysize: 1\nkeysize: 2\n", "a", "1"},
    {"ideographic space is white space", "cipher:\u3000aes\u3000rest keysize:\u3000256", "aes", "256"},
    {"next line and no-break space", "cipher:\u0085\u00a0aes\u2028", "aes", std::nullopt},
    {"U+180E is not white space", "cipher:\u180eaes\u180exts keysize:\u180e256", "\u180eaes\u180exts",
     std::nullopt},
    {"zero width space is not white space", "cipher: aes\u200bxts", "aes\u200bxts", std::nullopt},
    {"other scripts' digits are digits", "keysize: \u0665\u0661\u0662 bits", std::nullopt, "\u0665\u0661\u0662"},
    {"key size without digits", "cipher: aes keysize: bits", "aes", std::nullopt},
    {"upper case is another word", "Cipher: aes KeySize: 256", std::nullopt, std::nullopt},
    {"nothing after the colon", "cipher:   ", std::nullopt, std::nullopt},
    {"empty status", std::string_view(), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty view is matched as an empty subject, so it simply finds nothing.
    const CryptStatusFields fields = parse_crypt_status(c.status);
    EXPECT_EQ(fields.cipher, c.cipher);
    EXPECT_EQ(fields.key_size_digits, c.key_size);
  }
}

TEST(CryptEntryInfo, BenchmarksTheVolumesCipherAndKeySize)
{
  FakeCommands fake;
  // The key size "0256" parses to 256, so the benchmark command carries 256 without the leading
  // zero; both outputs are stored as returned, newlines included.
  fake.answer_containing("cryptsetup status", "  cipher: aes-cbc-essiv:sha256\n  keysize: 0256 bits\n");
  fake.answer_containing("cryptsetup benchmark", "aes-cbc   256b  1000.0 MiB/s  1100.0 MiB/s\n");

  const auto entry = crypt_entry_info("cr_home", fake.runner());

  ASSERT_TRUE(entry.has_value());
  const util::JsonValue expected = {
    {"device_name", "cr_home"},
    {"status", "  cipher: aes-cbc-essiv:sha256\n  keysize: 0256 bits\n"},
    {"benchmark", "aes-cbc   256b  1000.0 MiB/s  1100.0 MiB/s\n"},
  };
  EXPECT_EQ(*entry, expected);
  const std::vector<std::string> expected_commands = {
    "cryptsetup status 'cr_home'",
    "cryptsetup benchmark -c 'aes-cbc-essiv:sha256' --key-size 256 | tail -n 1",
  };
  EXPECT_EQ(fake.calls, expected_commands);
}

TEST(CryptEntryInfo, QuotesNameAndCipherForBash)
{
  FakeCommands fake;
  // Each single quote becomes '\'' and everything else stays inside single quotes, so "$(...)",
  // backticks and ";" reach the shell as plain text in both commands.
  fake.answer_containing("cryptsetup status", "cipher: a'$(id)`b`;c keysize: 1\n");
  ASSERT_TRUE(crypt_entry_info("$(touch /tmp/x)'v", fake.runner()).has_value());
  const std::vector<std::string> expected_commands = {
    R"(cryptsetup status '$(touch /tmp/x)'\''v')",
    R"(cryptsetup benchmark -c 'a'\''$(id)`b`;c' --key-size 1 | tail -n 1)",
  };
  EXPECT_EQ(fake.calls, expected_commands);
}

TEST(CryptEntryInfo, NothingWhenAFigureOrCommandIsMissing)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> status; // nothing: cryptsetup cannot be run
    bool benchmark_runs;
  };
  // 4294967296 is one past the largest unsigned 32-bit value, and Arabic-Indic digits match \d but
  // parse_u32 refuses them; the last case parses both figures and fails only at the benchmark.
  const Case cases[] = {
    {"status cannot be run", std::nullopt, true},
    {"inactive", "/dev/mapper/x is inactive.\n", true},
    {"no cipher", "keysize: 256 bits\n", true},
    {"no key size", "cipher: aes\n", true},
    {"key size beyond 32 bits", "cipher: aes\nkeysize: 4294967296\n", true},
    {"key size in Arabic-Indic digits", "cipher: aes\nkeysize: \u0662\u0665\u0666\n", true},
    {"benchmark cannot be run", "cipher: aes\nkeysize: 256\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommands fake;
    if (c.status) {
      fake.answer_containing("cryptsetup status", *c.status);
    } else {
      fake.fail_containing("cryptsetup status");
    }
    if (!c.benchmark_runs) {
      fake.fail_containing("cryptsetup benchmark");
    }
    EXPECT_EQ(crypt_entry_info("vol", fake.runner()), std::nullopt);
  }
}

TEST(CollectCryptEntries, OneEntryPerProbedLineInFileOrder)
{
  FakeCommands fake;
  // Registered before the general status answer so that only cr_off reads as inactive; it then has
  // no cipher and is left out without a benchmark being run.
  fake.answer_containing("status 'cr_off'", "/dev/mapper/cr_off is inactive.\n");
  fake.answer_containing("cryptsetup status", std::string(k_active_status));
  fake.answer_containing("cryptsetup benchmark", "aes-xts 512b 2000 MiB/s 2000 MiB/s\n");

  const auto entries = collect_crypt_entries("# comment\n\ncr_home UUID=1 none\n  #x\ncr_off UUID=2 none\n"
                                             "cr_home UUID=1 none\n",
                                             fake.runner());

  // cr_home is listed twice and probed twice, giving two entries in file order.
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry["device_name"], "cr_home");
    EXPECT_EQ(entry["status"], k_active_status);
  }
  EXPECT_EQ(fake.calls.size(), 5u); // status and benchmark twice for cr_home, status once for cr_off
}

} // namespace
} // namespace disk
