#pragma once

#include "disk/probes.hpp"
#include "platform/system_paths.hpp"
#include "util/json.hpp"

namespace disk {

// Builds the disk-check document (partitions with free space and speed,
// SMART data, encrypted volumes). Always an object; never fails.
util::JsonValue run_disk_check(const platform::SystemPaths& paths);

// The same document with the given probes: "disk_partitions" (lsblk's
// annotated "blockdevices"), "smartctl" (the whole disks of `paths.dev`
// whose probe succeeded, left out when /dev cannot be listed or a disk's
// probe failed and none succeeded) and "crypt"
// (the volumes of `paths.etc_crypttab`, left out when it cannot be read as
// UTF-8 or names no volume that could be probed). Prints nothing.
util::JsonValue build_disk_check(const platform::SystemPaths& paths, const DiskProbes& probes);

} // namespace disk
