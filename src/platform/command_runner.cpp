/*
 * Hands out util::run_bash_stdout as the daemon's CommandRunner.
 */
#include "platform/command_runner.hpp"

#include "util/process.hpp"

namespace platform {

CommandRunner bash_command_runner()
{
  return util::run_bash_stdout;
}

} // namespace platform
