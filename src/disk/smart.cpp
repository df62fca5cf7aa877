#include "disk/smart.hpp"

#include <sys/stat.h>

#include "util/text.hpp"

namespace disk {

namespace {

bool ends_in_ascii_digit(std::string_view name)
{
  return !name.empty() && util::is_ascii_digit(name.back());
}

std::string smartctl_command(std::string_view device_path)
{
  return "smartctl -a " + util::shell_quote(device_path) + " --json";
}

util::IoError unusable_output(std::string message)
{
  return util::IoError::custom(util::IoErrorKind::InvalidData, std::move(message));
}

} // namespace

bool is_whole_disk_name(std::string_view name)
{
  if (name.starts_with("sd") || name.starts_with("hd")) {
    return !ends_in_ascii_digit(name);
  }
  if (name.starts_with("nvme")) {
    // nvme0n1 is the disk, nvme0n1p2 its partition.
    return name.find('p') == std::string_view::npos;
  }
  return false;
}

std::optional<std::pair<std::string, util::JsonValue>> smartctl_pick_key(const util::JsonValue& smartctl_value,
                                                                          std::string_view key)
{
  if (!smartctl_value.is_object()) {
    return std::nullopt;
  }
  const auto found = smartctl_value.find(key);
  if (found == smartctl_value.end()) {
    return std::nullopt;
  }
  return std::pair{std::string(key), *found};
}

std::expected<util::JsonValue, util::IoError> parse_smartctl_output(std::string_view output)
{
  // No lenient decoding here: smartctl's output is taken as it is or not at
  // all, so invalid UTF-8 fails like any other parse error.
  const auto parsed = util::parse_json_output(output);
  if (!parsed) {
    return std::unexpected(unusable_output("smartctl output is not one JSON value"));
  }
  if (!parsed->is_object() || !parsed->contains("device")) {
    return std::unexpected(unusable_output("smartctl output has no \"device\""));
  }
  util::JsonValue device = util::JsonValue::object();
  for (const std::string_view key : SMARTCTL_KEYS) {
    if (auto picked = smartctl_pick_key(*parsed, key)) {
      device[picked->first] = std::move(picked->second);
    }
  }
  return device;
}

std::expected<std::optional<util::JsonValue>, util::IoError>
smartctl_device_info(const std::string& dev_dir, const util::DirEntry& entry, const platform::CommandRunner& run)
{
  const std::string path = util::join_path(dev_dir, entry.name);
  // lstat, so a symbolic link to a disk is skipped and each disk is probed
  // once, under its own name.
  const auto status = util::lstat_path(path);
  if (!status || !S_ISBLK(status->st_mode)) {
    return std::nullopt;
  }
  if (!util::is_valid_utf8(entry.name) || !is_whole_disk_name(entry.name)) {
    return std::nullopt;
  }
  const auto output = run(smartctl_command(path));
  if (!output) {
    return std::unexpected(output.error());
  }
  auto device = parse_smartctl_output(*output);
  if (!device) {
    return std::unexpected(device.error());
  }
  return std::move(*device);
}

std::optional<util::JsonValue> collect_smartctl_devices(const std::string& dev_dir,
                                                        const std::vector<util::DirEntry>& listing,
                                                        const platform::CommandRunner& run)
{
  util::JsonValue devices = util::JsonValue::array();
  bool any_failed = false;
  for (const auto& entry : listing) {
    auto info = smartctl_device_info(dev_dir, entry, run);
    // A disk that smartctl cannot read (a USB stick behind a bridge it does
    // not know, say) must not hide the data of the others.
    if (!info) {
      any_failed = true;
      continue;
    }
    if (*info) {
      devices.push_back(std::move(**info));
    }
  }
  if (any_failed && devices.empty()) {
    return std::nullopt;
  }
  return devices;
}

} // namespace disk
