#include "disk/disk_check.hpp"

#include "util/output.hpp"

namespace disk {

util::JsonValue run_disk_check(const platform::SystemPaths&)
{
  util::fatal("the disk-check mode is not available yet");
}

} // namespace disk
