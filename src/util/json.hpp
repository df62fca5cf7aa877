#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace util {

// A JSON value; its objects keep their keys sorted in byte order.
using JsonValue = nlohmann::json;

// The deepest nesting of arrays and objects taken from another program's JSON
// output: "[]" is one level, "[[]]" two. Everything that walks a value
// recursively (copying, comparing, the writers below, a caller's own tree
// walk) uses one stack frame or more per level, so the bound keeps output
// such as 100,000 nested arrays from overflowing the stack.
inline constexpr std::size_t k_max_json_depth = 512;

// Parses another program's output as exactly one JSON value with only JSON
// white space around it. Nothing when the bytes hold a NUL, are not valid
// UTF-8, start with a byte-order mark, do not form one JSON value, or nest
// arrays and objects deeper than k_max_json_depth. The depth is checked while
// parsing, so a too deep value is never built. Meant for every JSON text
// that comes from outside the program.
std::optional<JsonValue> parse_json_output(std::string_view bytes);

// Returns the compact JSON text of `value`: no white space at all and no
// trailing newline. Object keys come out in byte order, integers keep their
// signedness, doubles are written by json_double and strings by json_string.
// Never fails. The writer recurses once per level of nesting, so it is
// meant for values not much deeper than k_max_json_depth: one from
// parse_json_output inside a few levels of the caller's own.
std::string json_compact(const JsonValue& value);

// Returns the pretty JSON text of `value`: each member or element on its own
// line, indented two spaces per level, `"key": value`, a nested container
// opening on its key's line, "{}" / "[]" for empty containers; no trailing
// newline. Scalars are written as by json_compact. Never fails; recurses as
// json_compact does.
std::string json_pretty(const JsonValue& value);

// Returns the shortest decimal text that reads back to `value` exactly: plain
// notation when 1e-5 <= |value| < 1e16 (0.00001, 123.456), a whole value with
// ".0" (100.0, -0.0, 9999999999999998.0); exponent form otherwise, with "e",
// no "+" and no leading zeros (1e16, 2.5e-6, 5e-324). A NaN or infinite value
// gives "null", as JSON has no text for it.
std::string json_double(double value);

// Returns the JSON string literal of `text`: " and \ escaped, \b \f \n \r \t,
// other control characters below 0x20 as \u00xx (lower-case hex), every other
// byte (0x7F and non-ASCII included) unchanged; the bytes are not checked to
// be valid UTF-8.
std::string json_string(std::string_view text);

} // namespace util
