/*
 * Implements the conversions of single TOML values to field types and the errors that record
 * builders report. Each converter checks the node's kind and numeric range, and returns a
 * BuildError with a standard message. As the error passes out of arrays and tables, in_element and
 * in_entry add the key path and a source region. The innermost region is kept.
 * entries_in_document_order supplies the order in which visit_entries walks a table.
 */
#include "config/convert.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "config/float_text.hpp"
#include "util/text.hpp"

namespace config {

namespace {

// A region whose begin line is 0 is treated as having no source position, and the key's region is
// used instead.
bool has_region(const toml::source_region& region)
{
  return region.begin.line != 0;
}

bool before(const toml::source_position& a, const toml::source_position& b)
{
  // Lines decide first, so position (1, 9) comes before (2, 1); columns only break ties on the
  // same line.
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

} // namespace

std::string found_description(const toml::node& node)
{
  switch (node.type()) {
  case toml::node_type::string:
    return "string " + util::quote_text(node.as_string()->get());
  case toml::node_type::integer:
    return fmt::format("integer `{}`", node.as_integer()->get());
  case toml::node_type::floating_point:
    return fmt::format("floating point `{}`", plain_float_text(node.as_floating_point()->get()));
  case toml::node_type::boolean:
    return fmt::format("boolean `{}`", node.as_boolean()->get());
  case toml::node_type::array:
    return "sequence";
  case toml::node_type::table:
  case toml::node_type::date:
  case toml::node_type::time:
  case toml::node_type::date_time:
  case toml::node_type::none:
    break;
  }
  // Date-times reach the records as a table of one entry, so they are
  // described as one.
  return "map";
}

BuildError invalid_type(const toml::node& found, std::string_view expected)
{
  return BuildError{fmt::format("invalid type: {}, expected {}", found_description(found), expected), {}, {}};
}

BuildError invalid_value(const toml::node& found, std::string_view expected)
{
  return BuildError{fmt::format("invalid value: {}, expected {}", found_description(found), expected), {}, {}};
}

BuildError invalid_length(std::size_t length, std::string_view expected)
{
  return BuildError{fmt::format("invalid length {}, expected {}", length, expected), {}, {}};
}

BuildError missing_field(std::string_view key)
{
  return BuildError{fmt::format("missing field `{}`", key), {}, {}};
}

toml::source_region value_region(const toml::key& key, const toml::node& node)
{
  return has_region(node.source()) ? node.source() : key.source();
}

BuildError in_entry(BuildError error, const toml::key& key, const toml::node& value)
{
  // Inserting at the front builds the path outermost first as the error climbs out of nested
  // tables. For example, "level" gains "vellkor", then "kernel_module_configs".
  error.keys.insert(error.keys.begin(), std::string(key.str()));
  // A region already set by an inner entry or element is kept, so the report points at the
  // innermost value at fault.
  if (!error.region) {
    error.region = value_region(key, value);
  }
  return error;
}

BuildError in_element(BuildError error, const toml::node& element)
{
  if (!error.region && has_region(element.source())) {
    error.region = element.source();
  }
  return error;
}

std::vector<std::pair<const toml::key*, const toml::node*>> entries_in_document_order(const toml::table& table)
{
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  entries.reserve(table.size());
  for (const auto& [key, value] : table) {
    entries.emplace_back(&key, &value);
  }
  // A stable sort keeps the table's own order for keys at equal positions, so the walk order is
  // the same on every run.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return before(a.first->source().begin, b.first->source().begin); });
  return entries;
}

BuildResult<double> to_f64(const toml::node& node)
{
  if (const auto* value = node.as_floating_point()) {
    return value->get();
  }
  if (const auto* value = node.as_integer()) {
    // An integer is accepted for an f64 field, so 5 becomes 5.0.
    return static_cast<double>(value->get());
  }
  return std::unexpected(invalid_type(node, "f64"));
}

BuildResult<std::uint64_t> to_u64(const toml::node& node, std::string_view expected)
{
  const auto* value = node.as_integer();
  if (value == nullptr) {
    return std::unexpected(invalid_type(node, expected));
  }
  // A negative integer is the right kind but the wrong value. For example, -1 gives "invalid
  // value: integer `-1`, expected u64" rather than an invalid-type error.
  if (value->get() < 0) {
    return std::unexpected(invalid_value(node, expected));
  }
  return static_cast<std::uint64_t>(value->get());
}

BuildResult<std::int32_t> to_i32(const toml::node& node)
{
  const auto* value = node.as_integer();
  if (value == nullptr) {
    return std::unexpected(invalid_type(node, "i32"));
  }
  // The parser stores integers as 64-bit values, so the 32-bit range is checked here. For example,
  // 3000000000 is refused with an invalid-value error.
  if (value->get() < std::numeric_limits<std::int32_t>::min() || value->get() > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(invalid_value(node, "i32"));
  }
  return static_cast<std::int32_t>(value->get());
}

BuildResult<std::string> to_text(const toml::node& node)
{
  if (const auto* value = node.as_string()) {
    return value->get();
  }
  return std::unexpected(invalid_type(node, "a string"));
}

BuildResult<std::vector<std::uint32_t>> to_u32_list(const toml::node& node)
{
  const auto* array = node.as_array();
  if (array == nullptr) {
    return std::unexpected(invalid_type(node, "a sequence"));
  }
  std::vector<std::uint32_t> list;
  list.reserve(array->size());
  for (const auto& element : *array) {
    // The first bad element ends the conversion. in_element then gives the error that element's
    // region, so the report points at the element, not the whole array.
    const auto* value = element.as_integer();
    if (value == nullptr) {
      return std::unexpected(in_element(invalid_type(element, "u32"), element));
    }
    // Each element must lie in 0..4294967295, so -1 or 4294967296 gives an invalid-value error
    // naming u32.
    if (value->get() < 0 || value->get() > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(in_element(invalid_value(element, "u32"), element));
    }
    list.push_back(static_cast<std::uint32_t>(value->get()));
  }
  return list;
}

} // namespace config
