#include "monitor/proc_pid_stat.hpp"

#include <cstring>

#include "monitor/procfs_fields.hpp"
#include "util/fs.hpp"
#include "util/text.hpp"

namespace monitor {

namespace {

// Positions in the field list (process id, command name, the rest).
constexpr std::size_t k_utime_field = 13;
constexpr std::size_t k_stime_field = 14;
constexpr std::size_t k_rss_field = 23;

} // namespace

std::optional<ProcStat> parse_proc_pid_stat(std::string_view text)
{
  if (text.empty()) {
    return std::nullopt;
  }
  const std::size_t open = text.find('(');
  // memrchr rather than rfind, which walks back one byte at a time.
  const void* last_close = ::memrchr(text.data(), ')', text.size());
  if (open == std::string_view::npos || last_close == nullptr) {
    return std::nullopt;
  }
  const auto close = static_cast<std::size_t>(static_cast<const char*>(last_close) - text.data());
  if (close < open) {
    return std::nullopt;
  }
  ProcStat fields;
  fields.comm = text.substr(open + 1, close - open - 1);
  // The process id before the "(" is a field only when it is not blank, and
  // the positions of the fields after the ")" shift with it.
  std::size_t index = has_field(text.substr(0, open)) ? 2 : 1;
  FieldCursor cursor{text.substr(close + 1)};
  for (;; ++index) {
    const std::string_view field = next_field(cursor);
    if (field.empty()) {
      return std::nullopt;
    }
    if (index == k_utime_field) {
      fields.utime = parse_procfs_number(field);
    } else if (index == k_stime_field) {
      fields.stime = parse_procfs_number(field);
    } else if (index == k_rss_field) {
      fields.rss = parse_procfs_number(field);
      return fields;
    }
  }
}

std::optional<ProcStat> read_proc_pid_stat_at(int dir_fd, const char* name, ProcStatBuffer& buffer)
{
  auto text = util::read_small_file_at(dir_fd, name, buffer.bytes);
  if (!text) {
    return std::nullopt;
  }
  if (!util::is_valid_utf8(*text)) {
    buffer.decoded = util::decode_lenient(*text);
    text = buffer.decoded;
  }
  return parse_proc_pid_stat(*text);
}

} // namespace monitor
