#include "disk/partitions.hpp"

#include <algorithm>

#include "util/fs.hpp"
#include "util/text.hpp"

namespace disk {

namespace {

constexpr std::string_view k_lsblk_command = "lsblk -o NAME,SIZE,MOUNTPOINT,ROTA --json";
constexpr std::string_view k_speed_test_file_name = ".vellkor_speed_test_file";
// More free space than this (in MiB) is needed before 100 MiB are written.
constexpr std::int64_t k_speed_test_min_free_mib = 100;

// Mount points come from lsblk and may be named after volume labels that
// anyone can choose, so every one is single-quoted for bash.
std::string df_command(std::string_view mount_point)
{
  return "df -h --output=source,target,size,used,avail,pcent " + util::shell_quote(mount_point)
         + " | tail -n +2";
}

std::string df_avail_command(std::string_view mount_point)
{
  return "df -h --output=avail --block-size=1M " + util::shell_quote(mount_point) + " | tail -n +2";
}

// "nofollow" and "excl" make dd refuse a link or a file that appeared at the
// path after the daemon cleared it, instead of writing through it. LC_ALL=C
// keeps the decimal point in dd's figures: a decimal comma would split the
// rate at the comma that dd_rate_of_output looks for.
std::string dd_write_command(std::string_view test_file)
{
  return "LC_ALL=C dd if=/dev/zero of=" + util::shell_quote(test_file)
         + " bs=10M count=10 oflag=direct,nofollow conv=excl,fsync 2>&1";
}

std::string dd_read_command(std::string_view test_file)
{
  return "LC_ALL=C dd if=" + util::shell_quote(test_file) + " of=/dev/null bs=10M count=10 iflag=direct,nofollow 2>&1";
}

bool is_speed_test_mount_point(std::string_view mount_point)
{
  return mount_point == "/" || mount_point == "/home" || mount_point == "/data";
}

// The rate dd reported, or the empty text when the command could not be run.
std::string dd_rate(const platform::CommandRunner& run, const std::string& command_line)
{
  auto out = run_shell_raw(run, command_line);
  if (!out) {
    return {};
  }
  return dd_rate_of_output(*out);
}

util::JsonValue run_speed_test(const std::string& test_file, const DiskProbes& probes)
{
  // The file name is the daemon's own, so whatever non-directory stands there
  // is a leftover or was planted; it goes before dd runs, so that dd never
  // writes through a link or into someone else's file.
  probes.remove_file(test_file);
  util::JsonValue speed = util::JsonValue::object();
  speed["write"] = dd_rate(probes.run_command, dd_write_command(test_file));
  speed["read"] = dd_rate(probes.run_command, dd_read_command(test_file));
  probes.remove_file(test_file);
  return speed;
}

} // namespace

std::optional<DfLine> parse_df_line(std::string_view output)
{
  if (output.empty()) {
    return std::nullopt;
  }
  std::string_view line = output.substr(0, output.find('\n'));
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  const auto fields = util::split_white_space(line);
  const std::size_t n = fields.size();
  if (n < 6) {
    return std::nullopt;
  }
  // df prints a mount point holding spaces as it is, which splits it into
  // several fields; the four figures are therefore taken from the end of the
  // line (for the usual six fields, these are fields 2 to 5).
  return DfLine{std::string(fields[0]), std::string(fields[n - 4]), std::string(fields[n - 3]),
                std::string(fields[n - 2]), std::string(fields[n - 1])};
}

std::optional<std::int64_t> parse_df_avail(std::string_view output)
{
  return util::parse_i64(util::trim_white_space(output));
}

std::string dd_rate_of_output(std::string_view output)
{
  std::string_view last_line;
  std::optional<std::string_view> last_error;
  util::LineCursor lines{output};
  while (const auto line = util::next_line(lines)) {
    // dd prints its figures even after a failed copy, so the last line alone
    // would show a rate for a disk that could not be written or read. A
    // warning (a short direct read on a network file system, say) is no
    // failure: dd copies on and its figures stand.
    if (line->starts_with("dd: ") && !line->starts_with("dd: warning:")) {
      last_error = *line;
    }
    last_line = *line;
  }
  std::string_view line = last_error.value_or(last_line);
  if (const auto comma = line.rfind(','); comma != std::string_view::npos) {
    line.remove_prefix(comma + 1);
  }
  return std::string(util::trim_white_space(line));
}

std::string speed_test_path(std::string_view mount_point)
{
  return util::path_under(mount_point, k_speed_test_file_name);
}

void annotate_block_device(util::JsonValue& node, const DiskProbes& probes)
{
  if (!node.is_object()) {
    return;
  }
  const auto found = node.find("mountpoint");
  if (found == node.end() || !found->is_string()) {
    return;
  }
  const std::string mount_point = found->get<std::string>();
  if (!mount_point.starts_with('/')) {
    return;
  }

  const auto df_output = run_shell_raw(probes.run_command, df_command(mount_point));
  if (!df_output) {
    return;
  }
  // A short or missing df line only leaves the figures out; the speed test
  // below has its own free-space check.
  if (auto line = parse_df_line(*df_output)) {
    node["filesystem"] = std::move(line->filesystem);
    node["df_size"] = std::move(line->size);
    node["used"] = std::move(line->used);
    node["avail"] = std::move(line->avail);
    node["pcent"] = std::move(line->pcent);
  }

  if (!is_speed_test_mount_point(mount_point)) {
    return;
  }
  const auto avail_output = run_shell_raw(probes.run_command, df_avail_command(mount_point));
  if (!avail_output) {
    return;
  }
  const auto free_mib = parse_df_avail(*avail_output);
  if (!free_mib || *free_mib <= k_speed_test_min_free_mib) {
    return;
  }
  node["speed"] = run_speed_test(speed_test_path(mount_point), probes);
}

void walk_block_devices(util::JsonValue& value, const DiskProbes& probes)
{
  if (!value.is_array()) {
    return;
  }
  for (auto& node : value) {
    annotate_block_device(node, probes);
    if (!node.is_object()) {
      continue;
    }
    if (const auto children = node.find("children"); children != node.end()) {
      walk_block_devices(*children, probes);
    }
  }
}

std::optional<util::JsonValue> collect_block_devices(const DiskProbes& probes)
{
  const auto output = run_shell_raw(probes.run_command, k_lsblk_command);
  if (!output) {
    return std::nullopt;
  }
  auto parsed = util::parse_json_output(*output);
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  const auto found = parsed->find("blockdevices");
  if (found == parsed->end()) {
    return std::nullopt;
  }
  util::JsonValue devices = std::move(*found);
  walk_block_devices(devices, probes);
  return devices;
}

} // namespace disk
