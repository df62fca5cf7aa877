#pragma once

#include "platform/system_paths.hpp"
#include "util/json.hpp"

namespace disk {

// Builds the disk-check document (partitions with free space and speed,
// SMART data, encrypted volumes). Always an object; never fails.
util::JsonValue run_disk_check(const platform::SystemPaths& paths);

} // namespace disk
