#include "app/sandbox.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "util/fatal.hpp"
#include "util/fs.hpp"
#include "util/output.hpp"
#include "util/text.hpp"

namespace app {

namespace {

// Where a sandbox keeps the crash evidence of the machine it was taken from.
constexpr std::string_view k_sandbox_pstore_dir = "sys/fs/pstore";
constexpr std::string_view k_sandbox_rescuer_log = "var/log/vellkor_rescurer_log";

// The directory for temporary files: TMPDIR when set, else "/tmp".
std::string temp_dir()
{
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr ? std::string(tmpdir) : std::string("/tmp");
}

} // namespace

std::optional<std::string> build_sandbox(const std::string& test_dir)
{
  using namespace std::chrono;
  const auto since_epoch = system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) {
    util::fatal("system time before Unix epoch");
  }
  const auto millis = duration_cast<milliseconds>(since_epoch).count();
  const std::string sandbox =
    util::join_path(temp_dir(), fmt::format("tessard-sandbox-{}-{}", millis, ::getpid()));

  // The parents are created as needed, but the sandbox itself with one
  // exclusive mkdir: whatever already stands at that path (a planted link in
  // a shared temporary directory, say) makes this fail instead of being used.
  std::string parent = sandbox.substr(0, sandbox.find_last_of('/') + 1);
  if (!parent.empty() && !util::create_dir_all(parent)) {
    return std::nullopt;
  }
  if (!util::create_dir(sandbox)) {
    return std::nullopt;
  }
  if (!util::copy_tree(test_dir, sandbox, sandbox)) {
    return std::nullopt;
  }
  return sandbox;
}

std::string run_log_root(const std::string& log_root_path, const std::optional<std::string>& sandbox)
{
  if (!sandbox) {
    return log_root_path;
  }
  // The sandbox's own bytes: its plain form (U+FFFD for invalid UTF-8 in the
  // temporary directory's path) would name another directory, outside the
  // sandbox. The plain form is for messages only.
  return util::path_under(*sandbox, log_root_path);
}

boot::EventSources settle_event_sources(const std::optional<std::string>& sandbox, const std::string& module_log_dir,
                                        const platform::SystemPaths& paths)
{
  if (!sandbox) {
    return boot::real_event_sources(module_log_dir, paths);
  }
  return boot::EventSources{
    util::join_path(*sandbox, k_sandbox_pstore_dir),
    // The absolute module log directory lands inside the sandbox.
    util::path_under(*sandbox, module_log_dir),
    std::nullopt,
    util::join_path(*sandbox, k_sandbox_rescuer_log),
  };
}

void remove_sandbox(const std::string& sandbox)
{
  if (util::remove_tree(sandbox)) {
    util::println(fmt::format("removed sandbox {}", util::plain_path(sandbox)));
  }
}

} // namespace app
