#include "disk/probes.hpp"

#include "util/fs.hpp"
#include "util/process.hpp"
#include "util/text.hpp"

namespace disk {

DiskProbes real_disk_probes()
{
  DiskProbes probes;
  probes.run_command = util::run_bash_stdout;
  probes.remove_file = [](const std::string& path) { (void)util::remove_file(path); };
  return probes;
}

std::expected<std::string, util::IoError> run_shell_raw(const DiskProbes& probes, std::string_view command_line)
{
  auto out = probes.run_command(command_line);
  if (!out) {
    return std::unexpected(out.error());
  }
  return util::decode_lenient(*out);
}

} // namespace disk
