#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system_paths.hpp"

namespace platform {

// The boot time in seconds since the Unix epoch from the "btime" line of the
// /proc/stat text; 0 when there is none. Bytes are folded without checks
// (digit = byte - '0', modulo 256, the number wrapping modulo 2^64).
std::uint64_t parse_boot_time_secs(std::string_view stat_text);

// parse_boot_time_secs of `paths.proc_stat`; 0 when it cannot be read.
std::uint64_t read_boot_time_secs(const SystemPaths& paths);

// The boot time as local time, "%Y-%m-%dT%H:%M:%S%z". Reads /proc/stat
// afresh on every call. A boot time outside the date range is the fatal
// error "No such local time".
std::string boot_time_string(const SystemPaths& paths);

} // namespace platform
