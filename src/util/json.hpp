#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace util {

// The daemon's JSON value: objects keep their keys sorted in byte order.
using JsonValue = nlohmann::json;

// Returns the compact JSON text of `value`: no white space at all and no
// trailing newline. Object keys come out in byte order, integers keep their
// signedness, doubles are written by json_double and strings by json_string.
// Never fails.
std::string json_compact(const JsonValue& value);

// Returns the pretty JSON text of `value`: each member or element on its own
// line, indented two spaces per level, `"key": value`, a nested container
// opening on its key's line, "{}" / "[]" for empty containers; no trailing
// newline. Scalars are written as by json_compact. Never fails.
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
