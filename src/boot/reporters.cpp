#include "boot/reporters.hpp"

#include <fmt/format.h>

#include "util/fs.hpp"
#include "util/output.hpp"
#include "util/process.hpp"
#include "util/text.hpp"

namespace boot {

void run_reporters(const std::string& reporters_dir, const std::string& document)
{
  auto listing = util::list_dir(reporters_dir);
  if (!listing) {
    return;
  }
  for (const auto& entry : listing->entries) {
    const std::string reporter = util::join_path(reporters_dir, entry.name);
    // Links are followed; the execute bit is not looked at: bash reports a
    // reporter it cannot run through its exit status (126).
    if (!util::is_regular_file(reporter)) {
      continue;
    }
    // Both paths single-quoted, so bash runs exactly this reporter with
    // exactly this document as its one argument and expands nothing in
    // either (a reporter or log root path may hold spaces, "$" or quotes).
    const std::string command_line = fmt::format("{} {}", util::shell_quote(reporter), util::shell_quote(document));
    auto pid = util::spawn_bash_inherited(command_line);
    if (!pid) {
      util::println(fmt::format("failed to run reporter {}: {}", util::plain_path(reporter), pid.error().display()));
      continue;
    }
    auto status = util::wait_child(*pid);
    if (!status) {
      util::println(fmt::format("wait reporter {} failed: {}", util::plain_path(reporter), status.error().display()));
      continue;
    }
    util::println(fmt::format("reporter {} exited: {}", util::quote_path(reporter), status->display()));
  }
}

} // namespace boot
