/*
 * Renders a Config as a multi-line dump. Each value is first rendered to its own string and then
 * spliced into its parent by a record, map or list writer, which prefixes each entry with four
 * spaces and ends it with a comma. Nesting depth is never tracked. Instead, `indented` shifts a
 * whole nested rendering right by four spaces, so each level adds four more. debug_format drives
 * the top-level record, and the optional monitor settings become Some(...) or None.
 */
#include "config/debug_format.hpp"

#include <string>

#include <fmt/format.h>

#include "config/float_text.hpp"
#include "util/text.hpp"

namespace config {

// Every value is rendered to text on its own; a value nested inside braces or
// parentheses is indented as a whole by putting four spaces after each of its
// line breaks.

namespace {

constexpr std::string_view k_indent = "    ";

// Only characters after a line break gain the indent, so the first line stays where the caller's
// own prefix puts it.
std::string indented(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\n') {
      out += k_indent;
    }
  }
  return out;
}

std::string quoted(std::string_view text)
{
  return util::quote_text(text);
}

// Collects the entries of a record "Name {...}".
class RecordWriter
{
public:
  // The header already ends in a line break, so each field appended afterwards starts on its own
  // line.
  explicit RecordWriter(std::string_view name) : m_out(std::string(name) + " {\n") {}

  void field(std::string_view name, std::string_view rendered_value)
  {
    m_out += fmt::format("{}{}: {},\n", k_indent, name, indented(rendered_value));
  }

  std::string finish() { return m_out + "}"; }

private:
  std::string m_out;
};

// An empty map gives "{}" on one line. Otherwise keys appear quoted in the map's iteration order,
// and each value is rendered by render_value and then re-indented as a block.
template<typename Map, typename RenderValue>
std::string render_map(const Map& map, RenderValue render_value)
{
  if (map.empty()) {
    return "{}";
  }
  std::string out = "{\n";
  for (const auto& [key, value] : map) {
    out += fmt::format("{}{}: {},\n", k_indent, quoted(key), indented(render_value(value)));
  }
  return out + "}";
}

std::string render_list(const std::vector<std::uint32_t>& list)
{
  if (list.empty()) {
    return "[]";
  }
  std::string out = "[\n";
  for (auto value : list) {
    out += fmt::format("{}{},\n", k_indent, value);
  }
  return out + "]";
}

std::string render_monitor_config(const MonitorConfig& m)
{
  RecordWriter record("MonitorConfig");
  record.field("cpu_total_threshold", debug_float_text(m.cpu_total_threshold));
  record.field("memory_threshold", debug_float_text(m.memory_threshold));
  record.field("log_interval_seconds", fmt::format("{}", m.log_interval_seconds));
  record.field("log_format", quoted(m.log_format));
  record.field("log_directory", quoted(m.log_directory));
  record.field("archive_weeks", fmt::format("{}", m.archive_weeks));
  record.field("top_interval_ms", fmt::format("{}", m.top_interval_ms));
  record.field("top_number", fmt::format("{}", m.top_number));
  record.field("monitoring_interval_ms", fmt::format("{}", m.monitoring_interval_ms));
  record.field("cache_mb", fmt::format("{}", m.cache_mb));
  record.field("pressure_log_steps", render_list(m.pressure_log_steps));
  return record.finish();
}

std::string render_optional_monitor_config(const std::optional<MonitorConfig>& m)
{
  if (!m) {
    return "None";
  }
  // The record sits on its own line inside Some(, indented one level and followed by a comma, so
  // it reads like a single entry inside brackets.
  return fmt::format("Some(\n{}{},\n)", k_indent, indented(render_monitor_config(*m)));
}

} // namespace

std::string debug_format(const Config& config)
{
  RecordWriter record("Config");
  record.field("log_root_path", quoted(config.log_root_path));
  record.field("reporters", quoted(config.reporters));
  record.field("pstore_backend", quoted(config.pstore_backend));
  // There are two map levels: module name to parameter table, then parameter name to quoted value.
  // An empty module table renders inline as {}.
  record.field("kernel_module_configs", render_map(config.kernel_module_configs, [](const auto& parameters) {
                 return render_map(parameters, [](const std::string& value) { return quoted(value); });
               }));
  record.field("moniter_config", render_optional_monitor_config(config.moniter_config));
  return record.finish();
}

} // namespace config
