#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace monitor {

// The fields of one /proc/<pid>/stat file that the monitor uses.
struct ProcStat
{
  std::string_view comm;       // between the first "(" and the last ")", a view of the parsed text
  std::uint64_t utime = 0;     // clock ticks in user mode (field 14 of proc(5))
  std::uint64_t stime = 0;     // clock ticks in kernel mode (field 15)
  std::uint64_t starttime = 0; // clock ticks from boot to the start of the process (field 22)
  std::uint64_t rss = 0;       // resident pages (field 24)

  bool operator==(const ProcStat&) const = default;
};

// The fields of a stat text (valid UTF-8). The command name runs from the
// first "(" to the last ")", so it may itself hold parentheses and spaces.
// Nothing when there is no "(" followed later by a ")", or when the field
// list (process id if present, command name, then the fields after the
// ")") has fewer than 24 fields. Numbers that do not parse count as 0.
std::optional<ProcStat> parse_proc_pid_stat(std::string_view text);

// Comfortably more than the longest stat line (52 numbers and a name of at
// most 15 bytes), so a read that fills it is no stat file.
inline constexpr std::size_t k_stat_buffer_size = 4096;

// Where stat files are read and decoded; one serves a whole scan.
struct ProcStatBuffer
{
  std::array<char, k_stat_buffer_size> bytes;
  std::string decoded; // the text of a file that was not valid UTF-8
};

// Reads the stat file `name` relative to the directory `dir_fd` with one
// read (util::read_small_file_at) and parses it. A text that is not valid
// UTF-8 is decoded with U+FFFD for each invalid sequence first: the kernel
// cuts command names at 15 bytes, often inside a character, and the process
// must not be lost for its name. Nothing when the file cannot be read or
// does not parse. The name views `buffer`.
std::optional<ProcStat> read_proc_pid_stat_at(int dir_fd, const char* name, ProcStatBuffer& buffer);

} // namespace monitor
