#include "config/deserialize.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "config/monitor_deserialize.hpp"
#include "config/source_text.hpp"
#include "util/io_error.hpp"
#include "util/text.hpp"

namespace config {

namespace {

constexpr std::array<std::pair<std::string_view, ConfigField>, 5> k_config_fields{{
  {"log_root_path", ConfigField::log_root_path},
  {"reporters", ConfigField::reporters},
  {"pstore_backend", ConfigField::pstore_backend},
  {"kernel_module_configs", ConfigField::kernel_module_configs},
  {"moniter_config", ConfigField::moniter_config},
}};

// parameter name -> value, one module's table.
BuildResult<std::map<std::string, std::string>> to_parameters(const toml::node& node)
{
  const auto* table = node.as_table();
  if (table == nullptr) {
    return std::unexpected(invalid_type(node, "a map"));
  }
  std::map<std::string, std::string> parameters;
  for (const auto& [key, value] : entries_in_document_order(*table)) {
    auto text = to_text(*value);
    if (!text) {
      return std::unexpected(in_entry(std::move(text.error()), *key, *value));
    }
    parameters.emplace(key->str(), std::move(*text));
  }
  return parameters;
}

BuildResult<ModuleConfigs> to_module_configs(const toml::node& node)
{
  const auto* table = node.as_table();
  if (table == nullptr) {
    return std::unexpected(invalid_type(node, "a map"));
  }
  ModuleConfigs modules;
  for (const auto& [key, value] : entries_in_document_order(*table)) {
    auto parameters = to_parameters(*value);
    if (!parameters) {
      return std::unexpected(in_entry(std::move(parameters.error()), *key, *value));
    }
    modules.emplace(key->str(), std::move(*parameters));
  }
  return modules;
}

// Converts the value of one field into `config`.
BuildResult<void> set_field(Config& config, ConfigField field, const toml::node& value)
{
  auto assign = [](auto& target, auto result) -> BuildResult<void> {
    if (!result) {
      return std::unexpected(std::move(result.error()));
    }
    target = std::move(*result);
    return {};
  };
  switch (field) {
  case ConfigField::log_root_path:
    return assign(config.log_root_path, to_text(value));
  case ConfigField::reporters:
    return assign(config.reporters, to_text(value));
  case ConfigField::pstore_backend:
    return assign(config.pstore_backend, to_text(value));
  case ConfigField::kernel_module_configs:
    return assign(config.kernel_module_configs, to_module_configs(value));
  case ConfigField::moniter_config:
    return assign(config.moniter_config, deserialize_monitor_config(value));
  }
  return {};
}

std::optional<ByteRange> byte_range(std::string_view text, const std::optional<toml::source_region>& region)
{
  if (!region || region->begin.line == 0) {
    return std::nullopt;
  }
  const std::size_t start = byte_offset(text, {region->begin.line, region->begin.column});
  std::size_t end = start;
  if (region->end.line != 0) {
    end = std::max(start, byte_offset(text, {region->end.line, region->end.column}));
  }
  return ByteRange{start, end};
}

// The parser reports a syntax error at a single position; the range then
// covers the character found there, if any.
ByteRange syntax_error_range(std::string_view text, const toml::source_region& region)
{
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

std::optional<ConfigField> config_field_from_key(std::string_view key)
{
  for (const auto& [name, field] : k_config_fields) {
    if (name == key) {
      return field;
    }
  }
  return std::nullopt;
}

BuildResult<Config> deserialize_config(const toml::table& table)
{
  // Fields never set keep the built-in values of Config's initialisers.
  Config config;
  for (const auto& [key, value] : entries_in_document_order(table)) {
    const auto field = config_field_from_key(key->str());
    if (!field) {
      continue;
    }
    if (auto result = set_field(config, *field, *value); !result) {
      return std::unexpected(in_entry(std::move(result.error()), *key, *value));
    }
  }
  return config;
}

std::expected<Config, ConfigError> toml_from_str_config(std::string_view text)
{
  if (!util::is_valid_utf8(text)) {
    return std::unexpected(ConfigError{std::string(util::k_invalid_utf8_message), {}, std::nullopt, util::decode_lenient(text)});
  }
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& e) {
    ConfigError error{std::string(e.description()), {}, std::nullopt, std::string(text)};
    if (e.source().begin.line != 0) {
      error.range = syntax_error_range(text, e.source());
    }
    return std::unexpected(std::move(error));
  }
  auto config = deserialize_config(table);
  if (!config) {
    BuildError& e = config.error();
    return std::unexpected(ConfigError{std::move(e.message), std::move(e.keys), byte_range(text, e.region), std::string(text)});
  }
  return std::move(*config);
}

} // namespace config
