#include "report/journal_times.hpp"

#include <limits>

#include "report/command_output.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace report {

namespace {

constexpr std::int64_t k_micros_per_sec = 1000000;

constexpr std::string_view k_boot_list_previous = "journalctl --list-boots -n 2 -o json";

// `value` when it is an integer within the signed 64-bit range. The library
// keeps integers above that range as unsigned.
std::optional<std::int64_t> json_i64(const util::JsonValue& value)
{
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) {
    return value.get<std::int64_t>();
  }
  return std::nullopt;
}

// leading_number of the trimmed output of `command_line`; nothing when it
// cannot be run.
std::optional<std::int64_t> read_leading_number(const platform::CommandRunner& run, std::string_view command_line)
{
  const auto line = run_shell_trimmed(run, command_line);
  if (!line) {
    return std::nullopt;
  }
  return leading_number(*line);
}

// The "first_entry" of boot `index` in the boot list that `list_command`
// prints, else the leading number of the short-unix line that
// `first_line_command` prints.
std::optional<std::int64_t> boot_first_entry(const platform::CommandRunner& run, std::string_view list_command,
                                             std::int64_t index, std::string_view first_line_command)
{
  if (auto secs = journal_boot_field(run, list_command, index, "first_entry")) {
    return secs;
  }
  return read_leading_number(run, first_line_command);
}

} // namespace

std::optional<std::int64_t> parse_monotonic_secs(std::string_view output)
{
  const std::string text = util::decode_lenient(output);
  const auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0) {
    return std::nullopt;
  }
  // The first character is the opening bracket of the line; a wider
  // character there means the line is not a short-monotonic one.
  if (static_cast<unsigned char>(text[0]) >= 0x80) {
    return std::nullopt;
  }
  return util::parse_i64(util::trim_white_space(std::string_view(text).substr(1, dot - 1)));
}

std::optional<std::int64_t> read_monotonic_secs(const platform::CommandRunner& run, std::string_view command_line)
{
  auto output = run(command_line);
  if (!output) {
    return std::nullopt;
  }
  return parse_monotonic_secs(*output);
}

std::optional<std::int64_t> parse_boot_field(std::string_view output, std::int64_t index, std::string_view name)
{
  const auto list = util::parse_json_output(util::decode_lenient(output));
  if (!list || !list->is_array()) {
    return std::nullopt;
  }
  for (const auto& boot : *list) {
    if (!boot.is_object()) {
      continue;
    }
    const auto found_index = boot.find("index");
    if (found_index == boot.end() || json_i64(*found_index) != index) {
      continue;
    }
    // The first boot with the index decides, even when its member is
    // unusable.
    const auto member = boot.find(name);
    if (member == boot.end()) {
      return std::nullopt;
    }
    const auto micros = json_i64(*member);
    if (!micros) {
      return std::nullopt;
    }
    return *micros / k_micros_per_sec;
  }
  return std::nullopt;
}

std::optional<std::int64_t> journal_boot_field(const platform::CommandRunner& run, std::string_view command_line,
                                               std::int64_t index, std::string_view name)
{
  auto output = run(command_line);
  if (!output) {
    return std::nullopt;
  }
  return parse_boot_field(*output, index, name);
}

std::optional<std::int64_t> leading_number(std::string_view text)
{
  return util::parse_i64(text.substr(0, text.find('.')));
}

std::optional<std::int64_t> last_boot_first_entry(const platform::CommandRunner& run)
{
  return boot_first_entry(run, k_boot_list_previous, -1, "journalctl --quiet -b -1 -o short-unix | head -n 1");
}

std::optional<std::int64_t> last_boot_last_entry(const platform::CommandRunner& run)
{
  if (auto secs = journal_boot_field(run, k_boot_list_previous, -1, "last_entry")) {
    return secs;
  }
  const auto one = run_shell_trimmed(run, "journalctl --quiet -b -1 -n 1 -o short-unix");
  if (one && !one->empty()) {
    return leading_number(*one);
  }
  // Only an empty answer (or none) falls back to the two-entry query; a
  // non-numeric one is final.
  return read_leading_number(run, "journalctl --quiet -b -1 -n 2 -o short-unix");
}

std::optional<std::int64_t> last_boot_duration(const platform::CommandRunner& run)
{
  const auto first = last_boot_first_entry(run);
  if (!first) {
    return std::nullopt;
  }
  const auto last = last_boot_last_entry(run);
  if (!last) {
    return std::nullopt;
  }
  // Short-unix lines can carry any 64-bit number; a difference beyond the
  // range is no duration.
  std::int64_t duration = 0;
  if (__builtin_sub_overflow(*last, *first, &duration)) {
    return std::nullopt;
  }
  return duration;
}

std::optional<std::int64_t> current_boot_first_entry(const platform::CommandRunner& run)
{
  return boot_first_entry(run, "journalctl --list-boots -n 1 -o json", 0,
                          "journalctl --quiet -b 0 -o short-unix | head -n 1");
}

} // namespace report
