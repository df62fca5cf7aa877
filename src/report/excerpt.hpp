#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_runner.hpp"

namespace report {

// Reads the next bytes of a stream into `buf`: the number of bytes read (0 at
// the end) or the errno value of a failed read; a read interrupted by a
// signal is the reader's to repeat. The file readers below use
// util::read_some; unit tests hand in streams that fail on purpose.
using ReadChunk = std::function<std::expected<std::size_t, int>(std::span<char> buf)>;

// A ReadChunk over the open descriptor `fd` (not owned).
ReadChunk fd_reader(int fd);

// Files of more lines than this are excerpted by `head` and `tail`.
inline constexpr std::uint64_t k_excerpt_line_limit = 5000;

// The tail length of a plain excerpt (system files, battery capacities,
// crash records, module logs other than "info" and "oops" ones): the last
// 500 lines.
inline constexpr std::uint64_t k_excerpt_tail = 500;

// How streams are split into items (all three scanners below):
// - an item ends at "\n", which is dropped together with a "\r" right before
//   it; a last line without "\n" is an item too;
// - an item that is not valid UTF-8 is a failed item, and so is the line
//   being read when a read fails (its bytes are lost, reading goes on);
// - a second failed read in a row ends the scan, which then gives nothing (a
//   directory, a failing device), so no scan runs forever.

// Returns the number of items of the stream, failed ones included, holding
// no line in memory; nothing when reading fails repeatedly.
std::optional<std::uint64_t> count_items(const ReadChunk& read);

// Returns the lines of item index i (counted from 0 over every item) with
// i < `head` or i >= `tail_start` that were read without failure, are not
// empty and hold no NUL byte, in stream order; lines outside the window are
// not kept. Nothing when reading fails repeatedly.
std::optional<std::vector<std::string>> excerpt_lines(const ReadChunk& read, std::uint64_t head,
                                                      std::uint64_t tail_start);

// Returns the last item that was read without failure, is not empty and
// holds no NUL byte; nothing when there is none or reading fails repeatedly.
std::optional<std::string> last_kept_line(const ReadChunk& read);

// The number of lines taken from the end of a file of `count` items when
// `head` lines are taken from its start and `tail` from its end, the two
// ranges never overlapping: `tail` when count >= head + tail, 0 when
// count <= head, count - head otherwise.
std::uint64_t tail_length(std::uint64_t count, std::uint64_t head, std::uint64_t tail);

// The command line that takes the excerpt of a long file: `head` and `tail`
// with the counts in decimal and the path's own bytes single-quoted for
// bash, so that it reaches both programs as one argument and nothing in it
// runs.
std::string head_tail_command(const std::string& path, std::uint64_t head, std::uint64_t tail_len);

// Returns `output` without the lines (each with its "\n", the last one
// possibly without) that hold a NUL byte; every other byte stays.
std::string without_nul_lines(std::string_view output);

// Returns the excerpt of the file at `path`: its first `head` and last
// `tail` lines, without empty lines, lines holding NUL and lines that are not
// valid UTF-8 (which still count as lines), joined with "\n". An empty file
// gives the empty text. A file of more than 5000 lines is excerpted by
// `head` and `tail` through `run` instead: lines holding NUL are left out
// (without_nul_lines), empty lines kept, the output decoded leniently and
// trimmed. Nothing when the file cannot be opened or read, or the shell form
// cannot run.
std::optional<std::string> read_log_excerpt(const platform::CommandRunner& run, const std::string& path,
                                            std::uint64_t head, std::uint64_t tail);

// Returns the last line of the file at `path` as last_kept_line reads it;
// nothing when the file cannot be opened or read or has no such line.
std::optional<std::string> read_last_kept_line(const std::string& path);

} // namespace report
