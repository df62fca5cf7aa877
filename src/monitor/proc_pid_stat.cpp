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
constexpr std::size_t k_starttime_field = 21;
constexpr std::size_t k_rss_field = 23;

// Stores `field` when `index` is one of the positions the monitor uses; true
// once rss, the last of them, is stored.
bool store_field(ProcStat& fields, std::size_t index, std::string_view field)
{
  switch (index) {
  case k_utime_field:
    fields.utime = parse_procfs_number(field);
    return false;
  case k_stime_field:
    fields.stime = parse_procfs_number(field);
    return false;
  case k_starttime_field:
    fields.starttime = parse_procfs_number(field);
    return false;
  case k_rss_field:
    fields.rss = parse_procfs_number(field);
    return true;
  default:
    return false;
  }
}

// How a walk of the fields after the ")" ended.
enum class TailWalk
{
  Complete,     // rss was reached
  TooFewFields, // the text ended before rss
  OtherLayout,  // not the kernel's layout: the general walk decides
};

// Walks `tail`, the text after the ")", in the layout the kernel writes: one
// space before each field, fields of printable ASCII, rss followed by a
// space, a line feed or the end. `index` is the position of its first field.
// For this layout the general walk finds the same fields at about twice
// the cost, which the busiest-process scan would pay twice for every
// process. Stops with OtherLayout at the first byte of any other layout (two
// spaces, a tab, a control character, text beyond ASCII).
TailWalk walk_kernel_layout(std::string_view tail, std::size_t index, ProcStat& fields)
{
  const char* p = tail.data();
  const char* const end = p + tail.size();
  for (;; ++index) {
    if (p == end) {
      return TailWalk::TooFewFields;
    }
    if (*p != ' ') {
      return TailWalk::OtherLayout;
    }
    const char* const start = ++p;
    while (p != end && static_cast<unsigned char>(*p - 0x21) < 0x5E) {
      ++p;
    }
    if (p == start) {
      return TailWalk::OtherLayout;
    }
    // The fields before utime are only counted.
    if (index >= k_utime_field
        && store_field(fields, index, std::string_view(start, static_cast<std::size_t>(p - start)))) {
      return p == end || *p == ' ' || *p == '\n' ? TailWalk::Complete : TailWalk::OtherLayout;
    }
  }
}

// Walks `tail` field by field, the fields split at runs of White_Space.
TailWalk walk_fields(std::string_view tail, std::size_t index, ProcStat& fields)
{
  FieldCursor cursor{tail};
  for (;; ++index) {
    const std::string_view field = next_field(cursor);
    if (field.empty()) {
      return TailWalk::TooFewFields;
    }
    if (store_field(fields, index, field)) {
      return TailWalk::Complete;
    }
  }
}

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
  const std::size_t first_index = has_field(text.substr(0, open)) ? 2 : 1;
  const std::string_view tail = text.substr(close + 1);
  TailWalk walk = walk_kernel_layout(tail, first_index, fields);
  if (walk == TailWalk::OtherLayout) {
    // The general walk stores again every field the first one stored, or
    // gives nothing.
    walk = walk_fields(tail, first_index, fields);
  }
  if (walk != TailWalk::Complete) {
    return std::nullopt;
  }
  return fields;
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
