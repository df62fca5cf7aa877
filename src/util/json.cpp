#include "util/json.hpp"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "util/decimal.hpp"
#include "util/text.hpp"

namespace util {

namespace {

// Plain notation covers decimal exponents -5 to 15 of the shortest form, that
// is 1e-5 <= |x| < 1e16; everything else gets the exponent form.
constexpr int k_min_plain_exponent = -5;
constexpr int k_max_plain_exponent = 15;

template<typename Integer>
void append_integer(std::string& out, Integer value)
{
  char buffer[24];
  const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
  out.append(buffer, result.ptr);
}

// Appends the shortest decimal that reads back to `value`, in plain or
// exponent notation by its exponent alone, so that the form does not depend
// on which one is shorter.
void append_double(std::string& out, double value)
{
  const auto decimal = shortest_decimal(value);
  if (!decimal) {
    out += "null";
    return;
  }
  if (decimal->exponent < k_min_plain_exponent || decimal->exponent > k_max_plain_exponent) {
    out += exponent_notation(*decimal);
  } else {
    out += plain_notation(*decimal);
  }
}

bool needs_escape(char c)
{
  return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
}

void append_string(std::string& out, std::string_view text)
{
  constexpr std::string_view k_hex_digits = "0123456789abcdef";
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Copy the run of characters that need no escape in one go.
    std::size_t run_end = pos;
    while (run_end < text.size() && !needs_escape(text[run_end])) {
      ++run_end;
    }
    out.append(text.substr(pos, run_end - pos));
    if (run_end == text.size()) {
      break;
    }
    const char c = text[run_end];
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += "\\u00";
      out += k_hex_digits[static_cast<unsigned char>(c) >> 4];
      out += k_hex_digits[static_cast<unsigned char>(c) & 0x0F];
      break;
    }
    pos = run_end + 1;
  }
  out += '"';
}

// Writes `value`, which is neither an object nor an array.
void append_scalar(std::string& out, const JsonValue& value)
{
  switch (value.type()) {
  case JsonValue::value_t::string:
    append_string(out, value.get_ref<const JsonValue::string_t&>());
    break;
  case JsonValue::value_t::boolean:
    out += value.get<bool>() ? "true" : "false";
    break;
  case JsonValue::value_t::number_integer:
    append_integer(out, value.get<std::int64_t>());
    break;
  case JsonValue::value_t::number_unsigned:
    append_integer(out, value.get<std::uint64_t>());
    break;
  case JsonValue::value_t::number_float:
    append_double(out, value.get<double>());
    break;
  case JsonValue::value_t::null:
  case JsonValue::value_t::binary:
  case JsonValue::value_t::discarded:
  default:
    // Binary values come only from parsing binary formats, which
    // parse_json_output does not do, and discarded ones only from its
    // callback, whose output is then refused whole; null keeps the output
    // valid JSON should one ever turn up.
    out += "null";
    break;
  }
}

// Compact text has nothing but the separators between the items of a
// container; pretty text puts each item on its own line, indented two spaces
// per level.
enum class Layout {
  compact,
  pretty,
};

void append_line_break(std::string& out, Layout layout, std::size_t depth)
{
  if (layout == Layout::pretty) {
    out += '\n';
    out.append(depth * 2, ' ');
  }
}

// Writes `open`, each of `items` by `append_item` with "," between them, and
// `close`. An empty container stays "{}" or "[]" in both layouts.
template<typename Items, typename AppendItem>
void append_container(std::string& out, const Items& items, char open, char close, Layout layout, std::size_t depth,
                      AppendItem append_item)
{
  out += open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) {
      out += ',';
    }
    first = false;
    append_line_break(out, layout, depth + 1);
    append_item(item);
  }
  if (!items.empty()) {
    append_line_break(out, layout, depth);
  }
  out += close;
}

// Writes `value`, which stands `depth` containers deep.
void append_value(std::string& out, const JsonValue& value, Layout layout, std::size_t depth)
{
  if (value.is_object()) {
    append_container(out, value.get_ref<const JsonValue::object_t&>(), '{', '}', layout, depth,
                     [&](const auto& member) {
                       append_string(out, member.first);
                       out += layout == Layout::pretty ? ": " : ":";
                       append_value(out, member.second, layout, depth + 1);
                     });
  } else if (value.is_array()) {
    append_container(out, value.get_ref<const JsonValue::array_t&>(), '[', ']', layout, depth,
                     [&](const JsonValue& element) { append_value(out, element, layout, depth + 1); });
  } else {
    append_scalar(out, value);
  }
}

} // namespace

std::optional<JsonValue> parse_json_output(std::string_view bytes)
{
  // The JSON parser would stop at a NUL or skip a byte-order mark in front of
  // the value; neither is one JSON value, so both are refused up front, and
  // so is invalid UTF-8 anywhere (not only inside strings).
  if (bytes.find('\0') != std::string_view::npos || bytes.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(bytes)) {
    return std::nullopt;
  }
  // The parser itself keeps its nesting on the heap. The callback sees each
  // container open with the count of containers around it; refusing one
  // there discards it before anything inside it is built, and the flag
  // makes the whole output unusable.
  bool too_deep = false;
  const JsonValue::parser_callback_t refuse_too_deep
    = [&too_deep](int depth, JsonValue::parse_event_t event, JsonValue& /*parsed*/) {
        const bool opens = event == JsonValue::parse_event_t::object_start
                           || event == JsonValue::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= k_max_json_depth) {
          too_deep = true;
          return false;
        }
        return true;
      };
  JsonValue value = JsonValue::parse(bytes.begin(), bytes.end(), refuse_too_deep, false);
  if (too_deep || value.is_discarded()) {
    return std::nullopt;
  }
  return value;
}

std::string json_compact(const JsonValue& value)
{
  std::string out;
  append_value(out, value, Layout::compact, 0);
  return out;
}

std::string json_pretty(const JsonValue& value)
{
  std::string out;
  append_value(out, value, Layout::pretty, 0);
  return out;
}

std::string json_double(double value)
{
  std::string out;
  append_double(out, value);
  return out;
}

std::string json_string(std::string_view text)
{
  std::string out;
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

} // namespace util
