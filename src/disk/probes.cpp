/*
 * Builds the real DiskProbes from the bash runner and a file removal that discards its result, and
 * runs one command line with its output decoded leniently.
 */
#include "disk/probes.hpp"

#include "util/fs.hpp"
#include "util/text.hpp"

namespace disk {

DiskProbes real_disk_probes()
{
  DiskProbes probes;
  probes.run_command = platform::bash_command_runner();
  // The cast drops util::remove_file's result to fit the void signature.
  probes.remove_file = [](const std::string& path) { (void)util::remove_file(path); };
  return probes;
}

std::expected<std::string, util::IoError> run_shell_raw(const platform::CommandRunner& run,
                                                        std::string_view command_line)
{
  auto out = run(command_line);
  if (!out) {
    return std::unexpected(out.error());
  }
  return util::decode_lenient(*out);
}

} // namespace disk
