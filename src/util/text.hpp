#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// Returns whether `bytes` is well-formed UTF-8 (no surrogates, no overlong
// forms, nothing above U+10FFFF, no truncated sequence).
bool is_valid_utf8(std::string_view bytes);

// Returns whether `byte` is a UTF-8 continuation byte (10xxxxxx), one that
// never starts a character.
bool is_continuation(char byte);

// Returns `bytes` decoded as UTF-8 with each maximal invalid subpart replaced
// by one U+FFFD (so C0 80 gives two replacement characters, E2 82 41 gives one
// followed by "A", and a sequence truncated at the end gives one). Valid input
// is returned unchanged. Never fails.
std::string decode_lenient(std::string_view bytes);

// Returns the code point at `pos` of valid UTF-8 text and advances `pos`
// past it. At an invalid sequence it returns U+FFFD and skips the maximal
// invalid subpart; at or past the end it returns U+FFFD and sets `pos` to
// text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Appends the UTF-8 encoding of `cp` to `out`; a surrogate or a value above
// U+10FFFF, which UTF-8 cannot encode, is appended as U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// Returns whether `cp` has the Unicode property White_Space (exactly 25 code
// points; U+180E is not one of them).
bool is_white_space(char32_t cp);

// The pieces of valid UTF-8 `text` between runs of White_Space characters,
// empty pieces dropped.
std::vector<std::string_view> split_white_space(std::string_view text);

// Walks the lines of `text`: the pieces between line feeds, the line feeds
// dropped. A text that ends with a line feed has no empty line after it, as
// `tail -n 1` counts lines.
struct LineCursor
{
  std::string_view text;
  std::size_t pos = 0;
};

// The next line of `cursor` and advances past it; nothing when no line is
// left.
inline std::optional<std::string_view> next_line(LineCursor& cursor)
{
  if (cursor.pos >= cursor.text.size()) {
    return std::nullopt;
  }
  const std::size_t end = std::min(cursor.text.find('\n', cursor.pos), cursor.text.size());
  const std::string_view line = cursor.text.substr(cursor.pos, end - cursor.pos);
  cursor.pos = end + 1;
  return line;
}

// Returns `text` without the White_Space characters at both of its ends.
// `text` should be valid UTF-8; trimming stops at an invalid sequence.
std::string_view trim_white_space(std::string_view text);

// `text` between double quotes, escaped so that every character shows:
// \" \\ \t \r \n \0 escaped; Grapheme_Extend characters and characters of the
// categories Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs other than the space as
// \u{hex} (lower-case, no leading zeros); everything else, the apostrophe
// included, unchanged. `text` should be valid UTF-8; an invalid sequence in it
// is written as U+FFFD.
std::string quote_text(std::string_view text);

// The quoted form of a path: as quote_text, but the apostrophe is escaped
// too (\') and every byte that is not part of valid UTF-8 is written as \xHH
// (two upper-case hex digits).
std::string quote_path(std::string_view path_bytes);

// The plain form of a path: its bytes with invalid UTF-8 replaced by U+FFFD.
std::string plain_path(std::string_view path_bytes);

// `value` in single quotes for bash, each ' written as '\''; bash passes it
// on as exactly one argument and expands nothing inside it.
std::string shell_quote(std::string_view value);

// Whether `c` is one of the ASCII digits "0" to "9".
inline bool is_ascii_digit(char c)
{
  return c >= '0' && c <= '9';
}

// Whether `text` is not empty and holds only ASCII digits.
bool all_ascii_digits(std::string_view text);

// Strict decimal integer parsing: an optional "+" (or "-" for the signed
// types), then one or more ASCII digits and nothing else (no white space),
// within range. Returns nothing for any other text; "-0" is 0 for the signed
// types and refused by the unsigned ones.
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);

// Strict decimal floating-point parsing: an optional sign, then digits with
// an optional "." and fraction (digits on at least one side of it) and an
// optional exponent ("e" or "E", an optional sign, digits), or one of the
// words inf, infinity and nan in any ASCII case. The whole text must be used
// (no white space). Values beyond the range of a double become infinite, or
// zero when too small. Nothing for any other text, such as hexadecimal forms
// or "nan(...)".
std::optional<double> parse_f64(std::string_view text);

// Unicode property predicates backed by tables generated from ICU at build
// time (see tools/gen_unicode_tables.cpp), so that ICU is not loaded at run
// time. Returns whether `cp` has the property Grapheme_Extend.
bool is_grapheme_extend(char32_t cp);
// Returns whether `cp` is of the general category Cc, Cf, Cs, Co, Cn
// (unassigned), Zl, Zp or Zs.
bool is_escaped_category(char32_t cp);

} // namespace util
