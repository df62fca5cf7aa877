/*
 * Checks the util text functions against fixed case tables and, where ICU gives an independent
 * answer, against ICU for every code point. The helpers in the anonymous namespace are ICU-backed
 * references: one encodes a code point, one tells which general categories must be escaped, and
 * one picks out surrogates. The tests cover lenient decoding and validation, encoding,
 * White_Space, the property tables, text and path quoting, bash quoting, integer and float
 * parsing, and splitting. No test depends on another or on the order in which they run. The
 * exhaustive loops use ASSERT so that the first mismatch stops the loop and reports its code point
 * in hex.
 */
#include "util/text.hpp"

#include <stdio.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

using namespace std::string_literals;

// The loops run up to and including this value, so they visit 0x110000 values in all.
constexpr UChar32 k_max_code_point = 0x10FFFF;

// Surrogates are skipped by the encoding loops because UTF-8 cannot encode them; how append_utf8
// handles them is checked by its own test.
bool is_surrogate(UChar32 cp)
{
  return cp >= 0xD800 && cp <= 0xDFFF;
}

// The UTF-8 encoding of `cp` as ICU writes it, independent of append_utf8.
std::string icu_utf8(UChar32 cp)
{
  // U8_APPEND_UNSAFE checks neither bounds nor validity, so callers pass only non-surrogate values
  // up to k_max_code_point. U8_MAX_LENGTH bytes hold any single code point.
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, cp);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// The general categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs in ICU's names. It is the reference for
// is_escaped_category and for the expected quoting of each code point.
bool icu_is_escaped_category(UChar32 cp)
{
  switch (u_charType(cp)) {
  case U_CONTROL_CHAR:
  case U_FORMAT_CHAR:
  case U_SURROGATE:
  case U_PRIVATE_USE_CHAR:
  case U_UNASSIGNED:
  case U_LINE_SEPARATOR:
  case U_PARAGRAPH_SEPARATOR:
  case U_SPACE_SEPARATOR:
    return true;
  default:
    return false;
  }
}

// The bytes that decode_lenient writes for each replaced subpart; expected outputs are built by
// concatenating it.
const std::string k_fffd = "\xEF\xBF\xBD";

} // namespace

// Each case is checked three ways: decode_lenient and plain_path must give the same output, and
// is_valid_utf8 must be true exactly when the output equals the input. So a valid case must list
// its input unchanged as the expected output.
TEST(Utf8, DecodesLenientlyWithOneReplacementPerMaximalSubpart)
{
  struct Case
  {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Twenty bytes, more than two of the eight-byte ASCII blocks, so the byte after it lands inside
  // the block scan rather than at the start.
  const std::string long_ascii = "0123456789abcdefghij";
  const Case cases[] = {
    {"empty", "", ""},
    {"ascii", "hello", "hello"},
    {"two three and four byte sequences", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"lowest and highest of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"embedded NUL", "a\0b"s, "a\0b"s},
    {"overlong two-byte lead", "\xC0\x80", k_fffd + k_fffd},
    {"C1 lead", "\xC1\xBF", k_fffd + k_fffd},
    {"sequence broken by ASCII", "\xE2\x82\x41", k_fffd + "A"},
    {"sequence broken by a new lead", "\xE2\x82\xC3\xA9", k_fffd + "\xC3\xA9"},
    {"surrogate", "\xED\xA0\x80", k_fffd + k_fffd + k_fffd},
    {"highest non-surrogate below them", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"overlong three-byte", "\xE0\x9F\xBF", k_fffd + k_fffd + k_fffd},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", k_fffd + k_fffd + k_fffd + k_fffd},
    {"above U+10FFFF", "\xF4\x90\x80\x80", k_fffd + k_fffd + k_fffd + k_fffd},
    {"F5 lead", "\xF5\x80", k_fffd + k_fffd},
    {"FF byte", "a\xFF" "b", "a" + k_fffd + "b"},
    {"lone continuation", "\x80x", k_fffd + "x"},
    {"truncated three-byte at end", "ab\xE2\x82", "ab" + k_fffd},
    {"truncated four-byte at end", "\xF0\x9F\x98", k_fffd},
    {"lead alone at end", "\xC3", k_fffd},
    {"invalid after a long ASCII run", long_ascii + "\xFF" + long_ascii, long_ascii + k_fffd + long_ascii},
    {"valid after a long ASCII run", long_ascii + "\xC3\xA9", long_ascii + "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A per-case failure is reported under the case name pushed by SCOPED_TRACE.
    EXPECT_EQ(util::decode_lenient(c.input), c.expected);
    EXPECT_EQ(util::plain_path(c.input), c.expected);
    EXPECT_EQ(util::is_valid_utf8(c.input), c.input == c.expected);
  }
}

TEST(Utf8, FindsAnInvalidByteAtEveryPositionOfAnAsciiRun)
{
  // ASCII is scanned eight bytes at a time; an invalid byte must be caught
  // wherever it falls relative to those blocks and to the tail.
  const std::string ascii(37, 'x');
  // 37 bytes are four eight-byte blocks and a five-byte tail. Every index is tried, so the invalid
  // byte hits each block start, each block end and each tail position.
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    SCOPED_TRACE(i);
    std::string input = ascii;
    input[i] = '\xFF';
    EXPECT_FALSE(util::is_valid_utf8(input));
    // The replacement keeps its position. For i = 0 the expected output is the replacement
    // followed by 36 'x'.
    EXPECT_EQ(util::decode_lenient(input), std::string(i, 'x') + k_fffd + std::string(ascii.size() - i - 1, 'x'));
    // 0x7F is the highest ASCII byte, so it must still pass as valid where 0xFF did not.
    input[i] = '\x7F';
    EXPECT_TRUE(util::is_valid_utf8(input));
  }
}

TEST(Utf8, EncodesAndDecodesEveryCodePointLikeIcu)
{
  // ASSERT rather than EXPECT, so that a bug does not report a million failures.
  for (UChar32 cp = 0; cp <= k_max_code_point; ++cp) {
    if (is_surrogate(cp)) {
      continue;
    }
    std::string encoded;
    util::append_utf8(encoded, static_cast<char32_t>(cp));
    ASSERT_EQ(encoded, icu_utf8(cp)) << "U+" << std::hex << cp;
    ASSERT_TRUE(util::is_valid_utf8(encoded)) << "U+" << std::hex << cp;
    std::size_t pos = 0;
    // Decoding must give back the same code point and consume exactly the encoded bytes, no more
    // and no fewer.
    ASSERT_EQ(util::next_code_point(encoded, pos), static_cast<char32_t>(cp));
    ASSERT_EQ(pos, encoded.size());
  }
}

TEST(Utf8, NextCodePointWalksMixedTextAndStopsAtTheEnd)
{
  // The single-byte, two-byte and four-byte characters sit around one invalid byte. The positions
  // after each step are 1, 3, 4 and 8.
  const std::string text = "a\xC3\xA9\xFF\xF0\x9F\x98\x80";
  std::size_t pos = 0;
  EXPECT_EQ(util::next_code_point(text, pos), U'a');
  EXPECT_EQ(util::next_code_point(text, pos), U'\u00E9');
  EXPECT_EQ(util::next_code_point(text, pos), U'\uFFFD');
  // The invalid byte at index 3 is skipped alone, so the four-byte character after it is still
  // decoded.
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(util::next_code_point(text, pos), U'\U0001F600');
  EXPECT_EQ(pos, text.size());
  // Once pos is at the end, further calls keep returning the replacement and leave pos where it
  // is.
  EXPECT_EQ(util::next_code_point(text, pos), U'\uFFFD');
  EXPECT_EQ(pos, text.size());
}

TEST(Utf8, AppendsReplacementForValuesUtf8CannotEncode)
{
  // Both ends of the surrogate range, the first value above U+10FFFF and the largest char32_t.
  for (char32_t cp : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    std::string out;
    util::append_utf8(out, cp);
    EXPECT_EQ(out, k_fffd);
  }
}

TEST(Utf8, ContinuationBytesMatchIcu)
{
  for (int byte = 0; byte < 256; ++byte) {
    // The byte goes to util as a char and to the macro as an int from 0 to 255, so bytes of 0x80
    // and above are covered even where char is signed.
    EXPECT_EQ(util::is_continuation(static_cast<char>(byte)), U8_IS_TRAIL(byte)) << byte;
  }
}

TEST(WhiteSpace, MatchesIcuForEveryCodePoint)
{
  int count = 0;
  for (UChar32 cp = 0; cp <= k_max_code_point; ++cp) {
    const bool expected = u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE) != 0;
    ASSERT_EQ(util::is_white_space(static_cast<char32_t>(cp)), expected) << "U+" << std::hex << cp;
    count += expected ? 1 : 0;
  }
  // Checks the count of 25 that the header states.
  EXPECT_EQ(count, 25);
  EXPECT_FALSE(util::is_white_space(0x180E));
}

TEST(WhiteSpace, TrimsBothEnds)
{
  struct Case
  {
    const char* name;
    std::string input;
    std::string expected;
  };
  // In "invalid bytes stop trimming" the leading space is removed. Trimming then stops at a
  // continuation byte with no lead, both at the front and at the back.
  const Case cases[] = {
    {"empty", "", ""},
    {"only white space", " \t\r\n\v\f", ""},
    {"ASCII around a word", "  a b \n", "a b"},
    {"nothing to trim", "abc", "abc"},
    {"multi-byte white space", "\xE3\x80\x80\xC2\xA0x y\xE2\x80\xA8\xC2\x85", "x y"},
    {"only multi-byte white space", "\xE2\x80\x8A\xE2\x80\xAF", ""},
    {"U+180E is kept", "\xE1\xA0\x8Ex\xE1\xA0\x8E", "\xE1\xA0\x8Ex\xE1\xA0\x8E"},
    {"zero width space is kept", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
    {"multi-byte non-space at the end", " \xC3\xA9 ", "\xC3\xA9"},
    {"invalid bytes stop trimming", " \x80 x \xA0 ", "\x80 x \xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::trim_white_space(c.input), c.expected);
  }
}

TEST(UnicodeTables, MatchIcuForEveryCodePoint)
{
  // Surrogates are included here, since both tables must report them as Cs.
  for (UChar32 cp = 0; cp <= k_max_code_point; ++cp) {
    const auto c32 = static_cast<char32_t>(cp);
    ASSERT_EQ(util::is_grapheme_extend(c32), u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND) != 0)
      << "U+" << std::hex << cp;
    ASSERT_EQ(util::is_escaped_category(c32), icu_is_escaped_category(cp)) << "U+" << std::hex << cp;
  }
}

TEST(Quote, QuotesTextAndPaths)
{
  struct Case
  {
    const char* name;
    std::string input;
    std::string text;
    std::string path;
  };
  // The two expected columns differ only on the apostrophe and on invalid bytes. For invalid
  // bytes, text output gets one replacement per maximal subpart and path output gets one \xHH per
  // byte.
  const Case cases[] = {
    {"empty", "", R"("")", R"("")"},
    {"plain path", "/var/log/a b.json", R"("/var/log/a b.json")", R"("/var/log/a b.json")"},
    {"apostrophe", "it's", R"("it's")", R"("it\'s")"},
    {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")", R"("a\"b\\c")"},
    {"tab CR LF NUL", "\t\r\n\0"s, R"("\t\r\n\0")", R"("\t\r\n\0")"},
    {"other controls", "\x01\x1B\x1F", R"("\u{1}\u{1b}\u{1f}")", R"("\u{1}\u{1b}\u{1f}")"},
    {"DEL", "\x7F", R"("\u{7f}")", R"("\u{7f}")"},
    {"printable non-ASCII", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
     "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
    {"combining acute (Grapheme_Extend)", "e\xCC\x81", R"("e\u{301}")", R"("e\u{301}")"},
    {"soft hyphen (Cf)", "\xC2\xAD", R"("\u{ad}")", R"("\u{ad}")"},
    {"no-break space (Zs)", "\xC2\xA0", R"("\u{a0}")", R"("\u{a0}")"},
    {"zero width space (Cf)", "\xE2\x80\x8B", R"("\u{200b}")", R"("\u{200b}")"},
    {"next line (Cc)", "\xC2\x85", R"("\u{85}")", R"("\u{85}")"},
    {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", R"("\u{2028}\u{2029}")", R"("\u{2028}\u{2029}")"},
    {"private use (Co)", "\xEE\x80\x80", R"("\u{e000}")", R"("\u{e000}")"},
    {"unassigned (Cn)", "\xF4\x8F\xBF\xBF", R"("\u{10ffff}")", R"("\u{10ffff}")"},
    {"byte FF", "\xFF", "\"\xEF\xBF\xBD\"", R"("\xFF")"},
    {"broken sequence", "\xE2\x82\x41", "\"\xEF\xBF\xBD" "A\"", R"("\xE2\x82A")"},
    {"surrogate bytes", "\xED\xA0\x80", "\"" + k_fffd + k_fffd + k_fffd + "\"", R"("\xED\xA0\x80")"},
    {"truncated at end", "a\xF0\x9F\x98", "\"a" + k_fffd + "\"", R"("a\xF0\x9F\x98")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::quote_text(c.input), c.text);
    EXPECT_EQ(util::quote_path(c.input), c.path);
  }
}

// The expected output for each code point is built here from ICU alone, independently of util's
// tables.
TEST(Quote, EscapesEveryCodePointByItsProperties)
{
  // The ASCII shortcut in the quoting code must agree with the rule that the
  // tables implement for everything else.
  for (UChar32 cp = 0; cp <= k_max_code_point; ++cp) {
    if (is_surrogate(cp)) {
      continue;
    }
    std::string expected;
    // The six named escapes take priority over the property rule.
    switch (cp) {
    case '"':
      expected = R"(\")";
      break;
    case '\\':
      expected = R"(\\)";
      break;
    case '\t':
      expected = R"(\t)";
      break;
    case '\r':
      expected = R"(\r)";
      break;
    case '\n':
      expected = R"(\n)";
      break;
    case '\0':
      expected = R"(\0)";
      break;
    default:
      // The space is Zs but is excluded, so it is written as itself.
      if (cp != ' ' && (u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND) || icu_is_escaped_category(cp))) {
        char hex[16];
        snprintf(hex, sizeof(hex), "\\u{%x}", static_cast<unsigned>(cp));
        expected = hex;
      } else {
        expected = icu_utf8(cp);
      }
    }
    ASSERT_EQ(util::quote_text(icu_utf8(cp)), "\"" + expected + "\"") << "U+" << std::hex << cp;
  }
}

TEST(ShellQuote, QuotesForBash)
{
  struct Case
  {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Each apostrophe closes the quote, adds an escaped apostrophe and reopens, so "it's" becomes
  // 'it' then \' then 's'.
  const Case cases[] = {
    {"empty", "", "''"},
    {"plain", "/var/log/x", "'/var/log/x'"},
    {"apostrophe", "it's", R"('it'\''s')"},
    {"only apostrophes", "''", R"(''\'''\''')"},
    {"shell syntax stays literal", "$HOME `id` \\ \"", "'$HOME `id` \\ \"'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::shell_quote(c.input), c.expected);
  }
}

TEST(ShellQuote, BashReceivesExactlyTheValue)
{
  // Each value is printed back by bash through printf; quoting it twice also
  // covers a quoted command line that is itself passed to bash -c.
  const std::string values[] = {
    "plain",
    "with space",
    "it's",
    "'",
    "$(echo injected) `echo injected` $HOME ${HOME}",
    "a;b|c&d>e<f",
    "*",
    "\"\\n\\",
    "line\nbreak",
    "-n",
    "\xC3\xA9\xFF",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    // printf adds "|" after the value, so an empty or newline-ending value is still compared
    // exactly.
    const std::string inner = "printf '%s|' " + util::shell_quote(value);
    // The inner command is quoted again for bash -c, so every value goes through two rounds of
    // quoting and unquoting. 2>&1 puts any bash error into the output, where it fails the
    // comparison.
    const std::string command = "bash -c " + util::shell_quote(inner) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    std::size_t n;
    // All output is read before pclose, which waits for the shell and returns its wait status.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
      output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // The shell must have exited normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(output, value + "|");
  }
}

TEST(ParseInteger, AcceptsOnlyStrictDecimal)
{
  struct Case
  {
    const char* input;
    std::optional<std::int64_t> i64;
    std::optional<std::int32_t> i32;
    std::optional<std::uint64_t> u64;
    std::optional<std::uint32_t> u32;
  };
  constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();
  constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();
  constexpr auto i32_max = std::numeric_limits<std::int32_t>::max();
  constexpr auto i32_min = std::numeric_limits<std::int32_t>::min();
  constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
  constexpr auto u32_max = std::numeric_limits<std::uint32_t>::max();
  // A short name for "refused", to keep the case table aligned.
  const std::nullopt_t no = std::nullopt;
  // Each type is tried at its max and max + 1, and the signed types also at their min and min - 1.
  // For example, "2147483648" fits i64 and both unsigned types but not i32.
  const Case cases[] = {
    {"0", 0, 0, 0u, 0u},
    {"42", 42, 42, 42u, 42u},
    {"+42", 42, 42, 42u, 42u},
    {"-42", -42, -42, no, no},
    {"-0", 0, 0, no, no},
    {"+0", 0, 0, 0u, 0u},
    {"007", 7, 7, 7u, 7u},
    {"", no, no, no, no},
    {"+", no, no, no, no},
    {"-", no, no, no, no},
    {"+-1", no, no, no, no},
    {"--1", no, no, no, no},
    {" 1", no, no, no, no},
    {"1 ", no, no, no, no},
    {"1\n", no, no, no, no},
    {"1.0", no, no, no, no},
    {"1e3", no, no, no, no},
    {"0x10", no, no, no, no},
    {"١", no, no, no, no}, // Arabic-Indic digit one
    {"2147483647", i32_max, i32_max, 2147483647u, 2147483647u},
    {"2147483648", 2147483648, no, 2147483648u, 2147483648u},
    {"-2147483648", -2147483648LL, i32_min, no, no},
    {"-2147483649", -2147483649LL, no, no, no},
    {"4294967295", 4294967295LL, no, 4294967295u, u32_max},
    {"4294967296", 4294967296LL, no, 4294967296u, no},
    {"9223372036854775807", i64_max, no, 9223372036854775807u, no},
    {"-9223372036854775808", i64_min, no, no, no},
    {"9223372036854775808", no, no, 9223372036854775808u, no},
    {"-9223372036854775809", no, no, no, no},
    {"18446744073709551615", no, no, u64_max, no},
    {"18446744073709551616", no, no, no, no},
    {"-18446744073709551616", no, no, no, no},
    {"99999999999999999999999999", no, no, no, no},
  };
  // All four parsers see every input, so each row pins down which types accept it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(util::parse_i64(c.input), c.i64);
    EXPECT_EQ(util::parse_i32(c.input), c.i32);
    EXPECT_EQ(util::parse_u64(c.input), c.u64);
    EXPECT_EQ(util::parse_u32(c.input), c.u32);
  }
}

TEST(ParseF64, AcceptsTheDecimalFormsOnly)
{
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* text;
    std::optional<double> expected;
  };
  // "0e99999999999" has an exponent beyond any int, yet a zero significand still gives 0 rather
  // than a failure.
  const Case cases[] = {
    {"100.5", 100.5}, {"1.", 1.0},       {".5", 0.5},          {"+2", 2.0},          {"-2.5", -2.5},
    {"1e3", 1000.0},  {"1E+3", 1000.0},  {"25e-1", 2.5},       {"inf", inf},         {"-INF", -inf},
    {"Infinity", inf}, {"1e400", inf},   {"-1e400", -inf},     {"1e-400", 0.0},      {"0e99999999999", 0.0},
    {".", std::nullopt},      {"", std::nullopt},        {"1e", std::nullopt},   {"e5", std::nullopt},
    {"1e+", std::nullopt},    {" 1", std::nullopt},      {"1 ", std::nullopt},   {"1.5.2", std::nullopt},
    {"0x10", std::nullopt},   {"nan(1)", std::nullopt},  {"infinit", std::nullopt}, {"++1", std::nullopt},
    {"1,5", std::nullopt},    {"+", std::nullopt},
    // Out of range: the first significant digit decides between infinite
    // and zero, however far the exponent goes.
    {"1000e306", inf}, {"0.0001e-320", 0.0}, {"-0.001e312", -inf}, {"1e99999999999999999999", inf},
    {"0.000e400", 0.0}, {"1.5e+2", 150.0}, {"-.5", -0.5}, {"1e0x", std::nullopt}, {"1e+-2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(util::parse_f64(c.text), c.expected);
  }
  // NaN never compares equal to itself, so these inputs are checked with isnan rather than
  // EXPECT_EQ.
  for (const char* text : {"nan", "NaN", "-nAn"}) {
    SCOPED_TRACE(text);
    const auto value = util::parse_f64(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
  }
}

TEST(SplitWhiteSpace, SplitsAtRunsOfWhiteSpaceOnly)
{
  using V = std::vector<std::string_view>;
  EXPECT_EQ(util::split_white_space(""), V{});
  EXPECT_EQ(util::split_white_space(" \t\n "), V{});
  // Runs of mixed tabs and spaces count as one separator, and leading and trailing runs give no
  // empty pieces.
  EXPECT_EQ(util::split_white_space("  /dev/sda1\t 20G  5G "), (V{"/dev/sda1", "20G", "5G"}));
  // U+3000 is White_Space; U+180E is not.
  EXPECT_EQ(util::split_white_space("a\u3000b"), (V{"a", "b"}));
  EXPECT_EQ(util::split_white_space("a\u180eb"), (V{"a\u180eb"}));
}
