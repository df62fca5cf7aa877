/*
 * Checks trim_probe_output on NUL cuts, white space and invalid UTF-8, then run_shell_trimmed
 * through a fake shell.
 */
#include "report/command_output.hpp"

#include <gtest/gtest.h>

#include "fake_commands.hpp"

namespace report {
namespace {

TEST(TrimProbeOutput, CutsAtNulDecodesAndTrims)
{
  struct Case
  {
    const char* name;
    std::string output;
    std::string expected;
  };
  const Case cases[] = {
    {"cut at the first NUL", std::string("a\0b", 3), "a"},
    {"only white space", " \n\t\r\n", ""},
    {"inner white space stays", "  8 GB\n 16 GB\n", "8 GB\n 16 GB"},
    {"unicode white space is trimmed", "\u3000x\u00a0\n", "x"},
    {"invalid utf-8 is replaced", "v\xFF\n", "v\uFFFD"},
    {"NUL before invalid bytes", std::string("ok\0\xFF", 4), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_probe_output(c.output), c.expected);
  }
  FakeCommands shell;
  shell.answers["broken"] = std::nullopt;
  EXPECT_EQ(run_shell_trimmed(shell.runner(), "broken"), std::nullopt);
  EXPECT_EQ(run_shell_trimmed(shell.runner(), "prints nothing"), "");
  // The bytes after the NUL are dropped before trimming, so " 6.6\n" becomes "6.6".
  shell.answers["uname -r"] = std::string(" 6.6\n\0junk", 10);
  EXPECT_EQ(run_shell_trimmed(shell.runner(), "uname -r"), "6.6");
  // The runner is called once per request, in order, including the command that cannot run.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"broken", "prints nothing", "uname -r"}));
}

} // namespace
} // namespace report
