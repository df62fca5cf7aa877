#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/command_runner.hpp"

namespace report {

// Returns the whole seconds of a short-monotonic journal line at the start
// of `output`: the text between its first character (the opening bracket)
// and the first ".", trimmed and parsed as a signed decimal integer. Nothing
// when there is no ".", the "." comes first, the first character is not a
// one-byte character, or the seconds do not parse.
std::optional<std::int64_t> parse_monotonic_secs(std::string_view output);

// parse_monotonic_secs of the output of `command_line`; nothing when it
// cannot be run.
std::optional<std::int64_t> read_monotonic_secs(const platform::CommandRunner& run, std::string_view command_line);

// Returns the member `name` of the first object of the JSON boot list
// `output` whose "index" is the integer `index`, divided by 1000000
// (truncated toward zero). Nothing when the text is not one JSON array (a
// NUL byte anywhere fails), no object matches, or the first matching
// object's member is not an integer within the signed 64-bit range; a
// floating-point "index" never matches.
std::optional<std::int64_t> parse_boot_field(std::string_view output, std::int64_t index, std::string_view name);

// parse_boot_field of the output of `command_line`; nothing when it cannot
// be run.
std::optional<std::int64_t> journal_boot_field(const platform::CommandRunner& run, std::string_view command_line,
                                               std::int64_t index, std::string_view name);

// Returns the text before the first "." of `text` (all of it without a ".")
// as a signed decimal integer, untrimmed; nothing when it does not parse. The
// leading number of a short-unix journal line is its time in whole seconds.
std::optional<std::int64_t> leading_number(std::string_view text);

// Times of the previous boot's first and last journal entries in seconds
// since the Unix epoch, from the JSON boot list or else from short-unix
// journal lines; nothing when the journal does not tell. Every call runs
// its commands anew.
std::optional<std::int64_t> last_boot_first_entry(const platform::CommandRunner& run);
std::optional<std::int64_t> last_boot_last_entry(const platform::CommandRunner& run);

// Returns the previous boot's last minus first entry time (negative when the
// last is the smaller); nothing when either is unknown. The last entry is
// not asked for when the first is unknown.
std::optional<std::int64_t> last_boot_duration(const platform::CommandRunner& run);

// Returns the time of the current boot's first journal entry, from the JSON
// boot list or else the first short-unix line; nothing when unknown.
std::optional<std::int64_t> current_boot_first_entry(const platform::CommandRunner& run);

} // namespace report
