/*
 * Turns TOML text into a Config. The text must be UTF-8; it is then parsed by toml++, and each
 * recognised top-level key is dispatched to the converter for its field. Conversion errors carry a
 * message, a key path and a source region, and the region is translated here into byte offsets
 * within the original text. Parse errors get a range starting at the reported position and
 * covering at most one character. Every error also carries the text itself, so a caller can show
 * the fragment a range points at.
 */
#include "config/deserialize.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "config/monitor_deserialize.hpp"
#include "config/source_text.hpp"
#include "util/io_error.hpp"
#include "util/text.hpp"

namespace config {

namespace {

// The keys of the top-level table that fill a Config.
enum class ConfigField {
  // The enumerator order must match k_field_names, since a field's name is found at its
  // enumerator's index.
  log_root_path,
  reporters,
  pstore_backend,
  kernel_module_configs,
  moniter_config,
};

// Indexed by ConfigField.
constexpr std::array<std::string_view, 5> k_field_names{
  "log_root_path",
  "reporters",
  "pstore_backend",
  "kernel_module_configs",
  "moniter_config",
};

// A table as a map from its keys to its values, each converted by `convert`.
template<typename Value, typename Convert>
BuildResult<std::map<std::string, Value>> to_map(const toml::node& node, Convert convert)
{
  // Any node that is not a table, including an array of tables, is refused as "expected a map".
  const auto* table = node.as_table();
  if (table == nullptr) {
    return std::unexpected(invalid_type(node, "a map"));
  }
  std::map<std::string, Value> map;
  // Entries are converted in visit order, and the first failing conversion stops the walk. map[]
  // inserts the key before conversion, but on error the partial map is dropped along with the
  // result.
  auto filled = visit_entries(*table, [&](std::string_view key, const toml::node& value) {
    return assign_result(map[std::string(key)], convert(value));
  });
  if (!filled) {
    return std::unexpected(std::move(filled.error()));
  }
  return map;
}

// parameter name -> value, one module's table.
BuildResult<std::map<std::string, std::string>> to_parameters(const toml::node& node)
{
  return to_map<std::string>(node, to_text);
}

BuildResult<ModuleConfigs> to_module_configs(const toml::node& node)
{
  return to_map<std::map<std::string, std::string>>(node, to_parameters);
}

// Converts the value of one field into `config`.
BuildResult<void> set_field(Config& config, ConfigField field, const toml::node& value)
{
  switch (field) {
  case ConfigField::log_root_path:
    return assign_result(config.log_root_path, to_text(value));
  case ConfigField::reporters:
    return assign_result(config.reporters, to_text(value));
  case ConfigField::pstore_backend:
    return assign_result(config.pstore_backend, to_text(value));
  case ConfigField::kernel_module_configs:
    return assign_result(config.kernel_module_configs, to_module_configs(value));
  case ConfigField::moniter_config:
    return assign_result(config.moniter_config, deserialize_monitor_config(value));
  }
  return {};
}

std::optional<ByteRange> byte_range(std::string_view text, const std::optional<toml::source_region>& region)
{
  // A begin line of zero means the node has no known position, so the error gets no range.
  if (!region || region->begin.line == 0) {
    return std::nullopt;
  }
  const std::size_t start = byte_offset(text, {region->begin.line, region->begin.column});
  std::size_t end = start;
  if (region->end.line != 0) {
    // The end is kept no earlier than the start, so the range never runs backward. Without an end
    // position, the range is empty at the start.
    end = std::max(start, byte_offset(text, {region->end.line, region->end.column}));
  }
  return ByteRange{start, end};
}

// The parser reports a syntax error at a single position; the range then
// covers the character found there, if any.
ByteRange syntax_error_range(std::string_view text, const toml::source_region& region)
{
  // Skipping continuation bytes makes the range cover a whole character. For example, a two-byte é
  // gives end = start + 2. At the end of the text the range stays empty.
  const std::size_t start = byte_offset(text, {region.begin.line, region.begin.column});
  std::size_t end = start;
  if (end < text.size()) {
    ++end;
    while (end < text.size() && util::is_continuation(text[end])) {
      ++end;
    }
  }
  return ByteRange{start, end};
}

} // namespace

BuildResult<Config> deserialize_config(const toml::table& table)
{
  // Fields never set keep the built-in values of Config's initialisers.
  Config config;
  auto set = [&](ConfigField field, const toml::node& value) { return set_field(config, field, value); };
  if (auto filled = set_named_fields<ConfigField>(table, k_field_names, set); !filled) {
    return std::unexpected(std::move(filled.error()));
  }
  return config;
}

std::expected<Config, ConfigError> toml_from_str_config(std::string_view text)
{
  // UTF-8 is checked before parsing, so the error can carry a leniently decoded copy of the text
  // rather than raw bytes.
  if (!util::is_valid_utf8(text)) {
    return std::unexpected(ConfigError{std::string(util::k_invalid_utf8_message), {}, std::nullopt, util::decode_lenient(text)});
  }
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& e) {
    ConfigError error{std::string(e.description()), {}, std::nullopt, std::string(text)};
    // A parse error without a position is returned with no range.
    if (e.source().begin.line != 0) {
      error.range = syntax_error_range(text, e.source());
    }
    return std::unexpected(std::move(error));
  }
  auto config = deserialize_config(table);
  if (!config) {
    BuildError& e = config.error();
    // Builder errors keep their key path, and their region is mapped to byte offsets within the
    // same text the parser read.
    return std::unexpected(ConfigError{std::move(e.message), std::move(e.keys), byte_range(text, e.region), std::string(text)});
  }
  return std::move(*config);
}

} // namespace config
