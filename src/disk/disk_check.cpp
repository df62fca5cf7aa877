/*
 * Assembles one JSON object from three independent sources: lsblk's partitions, SMART data for the
 * whole disks under paths.dev, and the encrypted volumes listed in paths.etc_crypttab. A member is
 * set only when its source yields something, so a failing source leaves the others untouched.
 */
#include "disk/disk_check.hpp"

#include "disk/crypt.hpp"
#include "disk/partitions.hpp"
#include "disk/smart.hpp"
#include "util/fs.hpp"

namespace disk {

util::JsonValue build_disk_check(const platform::SystemPaths& paths, const DiskProbes& probes)
{
  util::JsonValue document = util::JsonValue::object();

  if (auto devices = collect_block_devices(probes)) {
    document["disk_partitions"] = std::move(*devices);
  }

  if (const auto listing = util::list_dir(paths.dev)) {
    if (auto smartctl = collect_smartctl_devices(paths.dev, listing->entries, probes.run_command)) {
      document["smartctl"] = std::move(*smartctl);
    }
  }

  if (const auto crypttab = util::read_file_utf8(paths.etc_crypttab)) {
    auto entries = collect_crypt_entries(*crypttab, probes.run_command);
    // An empty list leaves "crypt" out instead of adding an empty member.
    if (!entries.empty()) {
      document["crypt"] = util::JsonValue(std::move(entries));
    }
  }

  return document;
}

util::JsonValue run_disk_check(const platform::SystemPaths& paths)
{
  return build_disk_check(paths, real_disk_probes());
}

} // namespace disk
