/*
 * Turns a table of probes into one JSON object: run_probes collects each probe's text in table
 * order, then set_probe_members writes each text under its probe's key, so the results must line
 * up index by index with the table that produced them.
 */
#include "report/probe_table.hpp"

#include "report/command_output.hpp"
#include "report/excerpt.hpp"

namespace report {

std::vector<std::optional<std::string>> run_probes(const platform::CommandRunner& run, const std::vector<Probe>& table)
{
  std::vector<std::optional<std::string>> results;
  results.reserve(table.size());
  for (const auto& probe : table) {
    if (probe.source == ProbeSource::Command) {
      results.push_back(run_shell_trimmed(run, probe.target));
    } else {
      results.push_back(read_log_excerpt(run, probe.target, 0, k_excerpt_tail));
    }
  }
  return results;
}

util::JsonValue text_or_null(const std::optional<std::string>& text)
{
  if (!text) {
    return nullptr;
  }
  return *text;
}

void set_probe_members(util::JsonValue& block, const std::vector<Probe>& table,
                       const std::vector<std::optional<std::string>>& results)
{
  // Stops at the shorter of the two vectors; a later probe whose key repeats an earlier one
  // overwrites that member.
  for (std::size_t i = 0; i < table.size() && i < results.size(); ++i) {
    block[table[i].key] = text_or_null(results[i]);
  }
}

util::JsonValue probe_block(const platform::CommandRunner& run, const std::vector<Probe>& table)
{
  util::JsonValue block = util::JsonValue::object();
  set_probe_members(block, table, run_probes(run, table));
  return block;
}

} // namespace report
