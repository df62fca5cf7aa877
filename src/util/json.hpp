#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace util {

// The daemon's JSON value: objects keep their keys sorted in byte order.
using JsonValue = nlohmann::json;

// Compact JSON text without any white space or trailing newline.
std::string json_compact(const JsonValue& value);

// Pretty JSON text with a two-space indent, `"key": value`, and "{}" / "[]"
// for empty containers; no trailing newline.
std::string json_pretty(const JsonValue& value);

// The shortest decimal text that reads back to `value` exactly: a whole value
// gets ".0" (100.0), plain notation from 1e-5 up to 1e16 (0.00001,
// 9999999999999998.0), exponent form otherwise (1e16, 2.5e-6). Callers write
// null for non-finite values; this returns "null" for them.
std::string json_double(double value);

// The JSON string literal of `text`: " and \ escaped, \b \f \n \r \t, other
// control characters below 0x20 as \u00xx, everything else unchanged.
std::string json_string(std::string_view text);

} // namespace util
