/*
 * Tests the conversions between byte offsets and line/column positions, and the full text that
 * describe_config_error builds. Each position case is checked both ways, so byte_offset and
 * text_position must undo each other on them. The description cases fix the layout: message, key
 * path, byte range with line and column, then the numbered document with caret lines under the
 * text at fault.
 */
#include "config/config_error.hpp"

#include <gtest/gtest.h>

#include "config/source_text.hpp"

using config::ByteRange;
using config::ConfigError;
using config::TextPosition;

TEST(SourceText, PositionsAndOffsets)
{
  struct Case
  {
    const char* name;
    std::string text;
    TextPosition position;
    std::size_t offset;
  };
  // Columns count characters, not bytes. In "second line", "bb = 2" starts at byte 6, and column 6
  // is five characters in, giving 11. In the character case, "é" (2 bytes) and "€" (3 bytes) make
  // column 9 fall on byte 11. The 3-byte mark adds bytes but no column, so column 5 is byte 7.
  const Case cases[] = {
    {"start", "a = 1\n", {1, 1}, 0},
    {"second line", "a = 1\nbb = 2\n", {2, 6}, 11},
    {"columns count characters", "k = \"\xC3\xA9\xE2\x82\xAC\" # x\n", {1, 9}, 11},
    {"byte-order mark not counted", "\xEF\xBB\xBF" "a = 1\n", {1, 5}, 7},
    {"carriage return belongs to its line", "a = 1\r\nb = 2\r\n", {2, 5}, 11},
    {"end of document", "a = 1\n", {2, 1}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(config::byte_offset(c.text, c.position), c.offset);
    EXPECT_EQ(config::text_position(c.text, c.offset), c.position);
  }
  // Positions beyond a line or the document are clamped.
  EXPECT_EQ(config::byte_offset("ab\ncd", {1, 9}), 2u);
  EXPECT_EQ(config::byte_offset("ab\ncd", {7, 1}), 5u);
}

TEST(ConfigErrorDescription, NamesMessageKeysRangeAndDocument)
{
  const ConfigError error{"invalid type: integer `5`, expected a string",
                          {"kernel_module_configs", "vellkor", "level"},
                          ByteRange{64, 65},
                          "[kernel_module_configs.vellkor]\n"
                          "vellkor_log_dir = \"/x\"\n"
                          "\tlevel = 5\n"};
  EXPECT_EQ(config::describe_config_error(error), "invalid type: integer `5`, expected a string\n"
                                                  "key path: kernel_module_configs.vellkor.level\n"
                                                  "byte range: 64..65 (line 3, column 10)\n"
                                                  "document:\n"
                                                  "1 | [kernel_module_configs.vellkor]\n"
                                                  "2 | vellkor_log_dir = \"/x\"\n"
                                                  "3 | \tlevel = 5\n"
                                                  "  | \t        ^");
}

TEST(ConfigErrorDescription, SyntaxErrorAtEndAndMultiLineRange)
{
  const ConfigError at_end{"unexpected end of file", {}, ByteRange{7, 7}, "a = [1\n"};
  EXPECT_EQ(config::describe_config_error(at_end), "unexpected end of file\n"
                                                   "key path: (none)\n"
                                                   "byte range: 7..7 (line 2, column 1)\n"
                                                   "document:\n"
                                                   "1 | a = [1\n"
                                                   "2 | \n"
                                                   "  | ^");

  const ConfigError multi_line{"m", {"a"}, ByteRange{4, 11}, "a = [1,\n 2]\nb = 3"};
  EXPECT_EQ(config::describe_config_error(multi_line), "m\n"
                                                       "key path: a\n"
                                                       "byte range: 4..11 (line 1, column 5)\n"
                                                       "document:\n"
                                                       "1 | a = [1,\n"
                                                       "  |     ^^^\n"
                                                       "2 |  2]\n"
                                                       "  | ^^^\n"
                                                       "3 | b = 3");

  // With no range and an empty document, the text ends with the "(empty)" note and shows no
  // numbered lines or carets.
  const ConfigError no_range{"stream did not contain valid UTF-8", {}, std::nullopt, ""};
  EXPECT_EQ(config::describe_config_error(no_range), "stream did not contain valid UTF-8\n"
                                                     "key path: (none)\n"
                                                     "byte range: unknown\n"
                                                     "document: (empty)");
}
