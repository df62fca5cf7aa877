// Placeholder implementations; replaced by the companion-module support.
#include "boot/module.hpp"

namespace boot {

std::optional<util::SemVer> read_module_version(const platform::SystemPaths&, bool) { return std::nullopt; }
std::string prepare_module_log_dir(const config::ModuleConfigs&) { return "/var/log"; }
EventSources settle_event_sources(const platform::SystemPaths& paths, const std::optional<std::string>&,
                                  const std::string& module_log_dir)
{
  return EventSources{paths.sys_fs_pstore, module_log_dir, std::nullopt, std::nullopt};
}
void collect_module_logs(const std::string&, const EventSources&, const platform::SystemPaths&, bool) {}
void clean_up_module(const config::ModuleConfigs&, const std::string&, bool, const platform::SystemPaths&, bool) {}

} // namespace boot
