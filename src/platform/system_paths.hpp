#pragma once

#include <string>

namespace platform {

// Every fixed system path the daemon reads or writes through its own code
// (command lines run through bash keep their literal paths). The defaults
// are the real paths; unit tests point the fields at a fixture tree, and
// end-to-end tests mount fixtures over the real paths instead.
struct SystemPaths
{
  std::string proc = "/proc";
  std::string proc_stat = "/proc/stat";
  std::string proc_meminfo = "/proc/meminfo";
  std::string proc_version = "/proc/version";
  std::string proc_commitid = "/proc/commitid";
  std::string sys_fs_pstore = "/sys/fs/pstore";
  std::string sys_module = "/sys/module";
  std::string dmi_id = "/sys/class/dmi/id";
  std::string power_supply = "/sys/class/power_supply/";
  std::string dev = "/dev";
  std::string etc_crypttab = "/etc/crypttab";
  std::string var_log = "/var/log";
  std::string xorg_log_old = "/var/log/Xorg.0.log.old";
  std::string dpkg_log = "/var/log/dpkg.log";
  std::string dpkg_audit_log = "/var/log/dpkg/dpkg_audit.log";
};

} // namespace platform
