#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/command_runner.hpp"
#include "util/fs.hpp"
#include "util/io_error.hpp"
#include "util/json.hpp"

namespace disk {

// The top-level members of smartctl's JSON that a device object keeps.
inline constexpr std::array<std::string_view, 9> SMARTCTL_KEYS = {
  "device",
  "model_family",
  "model_name",
  "serial_number",
  "power_on_time",
  "power_cycle_count",
  "rotation_rate",
  "nvme_smart_health_information_log",
  "ata_smart_attributes",
};

// Whether `name` is a whole disk: "sd…" or "hd…" not ending in an ASCII
// digit, or "nvme…" without any "p". Partitions and every other name are not.
bool is_whole_disk_name(std::string_view name);

// `key` with a deep copy of its value when `smartctl_value` is an object that
// has that member; nothing otherwise.
std::optional<std::pair<std::string, util::JsonValue>> smartctl_pick_key(const util::JsonValue& smartctl_value,
                                                                          std::string_view key);

// The device object built from smartctl's raw standard output: the members
// of SMARTCTL_KEYS that it has. An error (kind InvalidData) when the output is
// not exactly one JSON value in valid UTF-8, or has no top-level "device".
std::expected<util::JsonValue, util::IoError> parse_smartctl_output(std::string_view output);

// Probes one entry of the listing of `dev_dir`. Nothing (skip) for an entry
// that is not a block device (checked without following links), whose name
// is not valid UTF-8 or is no whole disk; the device object otherwise. An
// error when smartctl cannot be run or its output is unusable.
std::expected<std::optional<util::JsonValue>, util::IoError>
smartctl_device_info(const std::string& dev_dir, const util::DirEntry& entry, const platform::CommandRunner& run);

// The device objects of every whole disk in `listing` (the entries of
// `dev_dir` in the order the system gave them) whose probe succeeded, as a
// JSON array; a disk whose probe fails is left out and the scan goes on.
// Empty when no disk was accepted. Nothing when at least one probe failed
// and none succeeded.
std::optional<util::JsonValue> collect_smartctl_devices(const std::string& dev_dir,
                                                        const std::vector<util::DirEntry>& listing,
                                                        const platform::CommandRunner& run);

} // namespace disk
