#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/command_runner.hpp"
#include "util/json.hpp"

namespace report {

// Where a member of the report gets its text.
enum class ProbeSource {
  Command, // run_shell_trimmed of a command line
  Excerpt, // read_log_excerpt of a file with head 0 and tail k_excerpt_tail
};

// One row of a block of the report: the member's key and its source.
struct Probe
{
  std::string key;
  ProbeSource source = ProbeSource::Command;
  std::string target; // the command line or the file path
};

// Returns the text of each probe, run one after another in table order;
// nothing for a probe that cannot be run or read.
std::vector<std::optional<std::string>> run_probes(const platform::CommandRunner& run, const std::vector<Probe>& table);

// Sets the member of each probe in `block` (an object) to its text, or null
// when it has none.
void set_probe_members(util::JsonValue& block, const std::vector<Probe>& table,
                       const std::vector<std::optional<std::string>>& results);

// Returns the probe table's values as a JSON object: runs the probes, then
// sets the members.
util::JsonValue probe_block(const platform::CommandRunner& run, const std::vector<Probe>& table);

// The JSON form of an optional text: the string, or null.
util::JsonValue text_or_null(const std::optional<std::string>& text);

} // namespace report
