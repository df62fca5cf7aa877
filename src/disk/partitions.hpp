#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "disk/probes.hpp"
#include "util/json.hpp"

namespace disk {

// The figures of one `df -h --output=source,target,size,used,avail,pcent`
// line, exactly as df printed them (the mount point, field 1, is not kept).
struct DfLine
{
  std::string filesystem;
  std::string size;
  std::string used;
  std::string avail;
  std::string pcent;
};

// The first line of df's output (up to the first "\n", a "\r" before it
// dropped) split at runs of white space: the first field and the last four.
// Nothing when the output is empty or the line has fewer than six fields.
std::optional<DfLine> parse_df_line(std::string_view output);

// The free space that `df --output=avail --block-size=1M` printed: the whole
// output trimmed, as a decimal integer. Nothing when it is not one.
std::optional<std::int64_t> parse_df_avail(std::string_view output);

// The rate in dd's output (both of its streams): the last line that begins
// with "dd: " but not with "dd: warning:" (dd's message after a failure), or
// else the last line as `tail -n 1` picks it; of that line the text after its
// last comma, or the whole line without one, trimmed. The empty output gives
// the empty text.
std::string dd_rate_of_output(std::string_view output);

// The speed test's file on mount point `mount_point`: the mount point, "/"
// and ".vellkor_speed_test_file", so on "/" it begins with two slashes.
std::string speed_test_path(std::string_view mount_point);

// Annotates every node of `value` when it is an array, each node before its
// "children" (depth first, in array order). Anything else is left alone.
void walk_block_devices(util::JsonValue& value, const DiskProbes& probes);

// Adds df figures ("filesystem", "df_size", "used", "avail", "pcent") to a
// node whose "mountpoint" is an absolute path, and a "speed" object with
// dd's write and read rates (dd_rate_of_output; the empty text when dd cannot
// be run) when the mount point is "/", "/home" or "/data" with more than
// 100 MiB free. Members of those names are replaced; every
// other member stays. Failures only leave members out.
void annotate_block_device(util::JsonValue& node, const DiskProbes& probes);

// The annotated "blockdevices" member of lsblk's JSON output, whatever its
// type; nothing when lsblk cannot be run, its output is not one JSON value,
// or that value has no "blockdevices".
std::optional<util::JsonValue> collect_block_devices(const DiskProbes& probes);

} // namespace disk
