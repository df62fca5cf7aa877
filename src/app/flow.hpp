#pragma once

#include <optional>
#include <string>

#include "config/config.hpp"
#include "platform/system_paths.hpp"

namespace app {

// What start-up hands to the boot-event flow.
struct FlowInputs
{
  const config::Config& config;
  bool test_mode = false; // -t was given, with or without a sandbox
  bool debug = false;     // -D
  std::optional<std::string> sandbox; // path of the test sandbox, when one was built
  std::string log_root;
  const platform::SystemPaths& paths;
};

// Runs the boot-event flow: dirty-boot decision, log entry, report and
// reporters, flag rewrite, then the sandbox removal or the clean-up, and last
// the resource monitor. The clean-up leaves in place the crash records and
// module logs that could not be saved into the entry. Fatal conditions end
// the run through util::fatal.
void run_boot_event(const FlowInputs& in);

} // namespace app
