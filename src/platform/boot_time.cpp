#include "platform/boot_time.hpp"

#include "util/fs.hpp"
#include "util/text.hpp"
#include "util/time.hpp"

namespace platform {

namespace {

// The second piece of `line` when split at spaces, empty pieces skipped.
// Only the space byte separates: a tab stays part of its piece.
std::string_view second_piece(std::string_view line)
{
  int index = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t end = line.find(' ', pos);
    const std::size_t stop = end == std::string_view::npos ? line.size() : end;
    if (index == 1) {
      return line.substr(pos, stop - pos);
    }
    ++index;
    pos = stop;
  }
  return {};
}

} // namespace

std::uint64_t parse_boot_time_secs(std::string_view stat_text)
{
  util::LineCursor lines{stat_text};
  while (const auto line = util::next_line(lines)) {
    if (line->starts_with("btime")) {
      // No later line is tried, even when this one has no value.
      std::uint64_t number = 0;
      for (const char c : second_piece(*line)) {
        // Unchecked on purpose: a digit is the byte minus '0' modulo 256 and
        // the number wraps, so odd bytes give a number rather than an error.
        const auto digit = static_cast<std::uint8_t>(static_cast<unsigned char>(c) - 0x30U);
        number = number * 10U + digit;
      }
      return number;
    }
  }
  return 0;
}

std::uint64_t read_boot_time_secs(const platform::SystemPaths& paths)
{
  auto text = util::read_file(paths.proc_stat);
  if (!text) {
    return 0;
  }
  return parse_boot_time_secs(*text);
}

std::string boot_time_string(const platform::SystemPaths& paths)
{
  // The unsigned count is read as signed on purpose: a value above 2^63
  // stands for an instant before the epoch, as the kernel's time_t would.
  const auto secs = static_cast<std::int64_t>(read_boot_time_secs(paths));
  return util::local_datetime_or_fatal(secs);
}

} // namespace platform
