#pragma once

#include <optional>
#include <string>

#include "boot/module.hpp"
#include "platform/system_paths.hpp"

namespace app {

// Test mode's sandbox: a copy of the test directory in the temporary
// directory. This unit builds and removes it, and it alone decides where a
// run takes its log root and its crash evidence from: the real places, or
// the sandbox's copies of them. The rest of the daemon is handed paths.

// Creates "<TMPDIR, else /tmp>/tessard-sandbox-<milliseconds>-<pid>" and fills
// it from `test_dir`. Nothing when either step fails; the caller stays
// silent about it. A wall clock before the Unix epoch is the fatal error
// "system time before Unix epoch".
std::optional<std::string> build_sandbox(const std::string& test_dir);

// The log root of a run: `log_root_path` as configured, or the same path
// inside the sandbox (its text after the sandbox's and a "/").
std::string run_log_root(const std::string& log_root_path, const std::optional<std::string>& sandbox);

// Where a dirty boot collects its evidence from. Without a sandbox the real
// places (boot::real_event_sources); with one the sandbox's copies: its
// "sys/fs/pstore", the module log directory inside it, no last log (test
// mode takes the module as 9.9.9, which keeps none) and its
// "var/log/vellkor_rescurer_log".
boot::EventSources settle_event_sources(const std::optional<std::string>& sandbox, const std::string& module_log_dir,
                                        const platform::SystemPaths& paths);

// Removes the sandbox with everything below it and prints "removed sandbox
// <sandbox>" (plain form); a failure is silent.
void remove_sandbox(const std::string& sandbox);

} // namespace app
