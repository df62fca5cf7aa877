/*
 * Turns a command's raw output into report text: run_shell_trimmed runs the command, then
 * trim_probe_output cuts, decodes and trims it.
 */
#include "report/command_output.hpp"

#include "util/text.hpp"

namespace report {

std::string trim_probe_output(std::string_view output)
{
  // Cut before decoding, so bytes after a NUL never reach the decoder.
  if (const auto nul = output.find('\0'); nul != std::string_view::npos) {
    output = output.substr(0, nul);
  }
  const std::string text = util::decode_lenient(output);
  return std::string(util::trim_white_space(text));
}

std::optional<std::string> run_shell_trimmed(const platform::CommandRunner& run, std::string_view command_line)
{
  auto output = run(command_line);
  if (!output) {
    return std::nullopt;
  }
  return trim_probe_output(*output);
}

} // namespace report
