#pragma once

// Building blocks shared by the builders of Config and MonitorConfig: the
// builder error, the description of a value found in the document, the walk
// over a table's entries, and the conversion of single TOML values to field
// types.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

namespace config {

// An error of a record builder. `region` is where the parser saw the value at
// fault; toml_from_str_config turns it into a byte range.
struct BuildError
{
  std::string message;
  std::vector<std::string> keys; // outermost first
  std::optional<toml::source_region> region;
};

template<typename T> using BuildResult = std::expected<T, BuildError>;

// The value found, as the messages name it: "string \"x\"", "integer `5`",
// "floating point `5.0`", "boolean `true`", "sequence", or "map" for tables
// and date-times.
std::string found_description(const toml::node& node);

BuildError invalid_type(const toml::node& found, std::string_view expected);
BuildError invalid_value(const toml::node& found, std::string_view expected);
BuildError invalid_length(std::size_t length, std::string_view expected);
BuildError missing_field(std::string_view key);

// The region that stands for `node` in an error: the node's own, or the
// key's when the node has none.
toml::source_region value_region(const toml::key& key, const toml::node& node);

// Gives an error that came from the value of the entry `key` its context: the
// key goes in front of the key path, and an error without a region gets the
// value's (or the key's).
BuildError in_entry(BuildError error, const toml::key& key, const toml::node& value);

// Gives an error that came from an array element the element's region when it
// has none.
BuildError in_element(BuildError error, const toml::node& element);

// The entries of `table` in the order their keys first stand in the document.
// The parser keeps tables sorted by key, but the first failing entry in
// document order decides which error is reported.
std::vector<std::pair<const toml::key*, const toml::node*>> entries_in_document_order(const toml::table& table);

// Calls `visit(key, value)` (a std::string_view and a toml::node) for each
// entry of `table` in document order. The first error `visit` returns ends
// the walk and comes back in the entry's context (see in_entry).
template<typename Visit>
BuildResult<void> visit_entries(const toml::table& table, Visit visit)
{
  for (const auto& [key, value] : entries_in_document_order(table)) {
    if (auto result = visit(std::string_view(key->str()), *value); !result) {
      return std::unexpected(in_entry(std::move(result.error()), *key, *value));
    }
  }
  return {};
}

// Calls `set_field(field, value)` for each entry of `table` whose key is the
// name of a field in `names` (indexed by the field; compared byte for byte
// and case-sensitively), in document order; entries with other keys are
// skipped. The first error ends the walk as in visit_entries.
template<typename Field, std::size_t N, typename SetField>
BuildResult<void> set_named_fields(const toml::table& table, const std::array<std::string_view, N>& names,
                                   SetField set_field)
{
  return visit_entries(table, [&](std::string_view key, const toml::node& value) -> BuildResult<void> {
    const auto name = std::find(names.begin(), names.end(), key);
    if (name == names.end()) {
      return {};
    }
    return set_field(static_cast<Field>(name - names.begin()), value);
  });
}

// Moves the converted value of `result` into the field `target`, or passes
// the conversion's error on.
template<typename Target, typename T>
BuildResult<void> assign_result(Target& target, BuildResult<T> result)
{
  if (!result) {
    return std::unexpected(std::move(result.error()));
  }
  target = std::move(*result);
  return {};
}

// Conversions of one value to a field type. Each refuses other kinds with the
// invalid-type error naming `expected`, and numbers out of range with the
// invalid-value error.
BuildResult<double> to_f64(const toml::node& node);                                  // "f64"
BuildResult<std::uint64_t> to_u64(const toml::node& node, std::string_view expected); // "u64" / "usize"
BuildResult<std::int32_t> to_i32(const toml::node& node);                             // "i32"
BuildResult<std::string> to_text(const toml::node& node);                             // "a string"
BuildResult<std::vector<std::uint32_t>> to_u32_list(const toml::node& node);          // "a sequence", "u32"

} // namespace config
