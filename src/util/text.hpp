#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlongs, at
// most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes `bytes` as UTF-8, replacing each maximal invalid subpart with
// U+FFFD (so C0 80 gives two replacement characters, E2 82 41 gives one
// followed by "A"). Valid input is returned unchanged.
std::string decode_lenient(std::string_view bytes);

// Decodes the code point at `pos` of valid UTF-8 text and advances `pos`.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Appends the UTF-8 encoding of `cp` to `out`.
void append_utf8(std::string& out, char32_t cp);

// Unicode White_Space (exactly 25 code points).
bool is_white_space(char32_t cp);

// Removes White_Space characters from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// The text between double quotes as the configuration dump writes it:
// \" \\ \t \r \n \0 escaped; Grapheme_Extend characters and characters of the
// categories Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs other than the space as
// \u{hex}; everything else, the apostrophe included, unchanged. `text` must
// be valid UTF-8.
std::string quote_text(std::string_view text);

// The quoted form of a path: as quote_text, but the apostrophe is escaped
// too and every byte that is not part of valid UTF-8 is written as \xHH.
std::string quote_path(std::string_view path_bytes);

// The plain form of a path: its bytes with invalid UTF-8 replaced by U+FFFD.
std::string plain_path(std::string_view path_bytes);

// `value` in single quotes for bash, each ' written as '\''; bash passes it
// on as exactly one argument and expands nothing inside it.
std::string shell_quote(std::string_view value);

// Strict decimal integer parsing: an optional "+" (or "-" for the signed
// types), then one or more ASCII digits and nothing else, within range.
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);

// Unicode property predicates backed by tables generated from ICU at build
// time (see tools/gen_unicode_tables.cpp).
bool is_grapheme_extend(char32_t cp);
// General category Cc, Cf, Cs, Co, Cn, Zl, Zp or Zs.
bool is_escaped_category(char32_t cp);

} // namespace util
