#include "monitor/stop_handler.hpp"

#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "util/fs.hpp"

namespace monitor {
namespace {

bool has_thread_named(std::string_view name)
{
  auto tasks = util::list_dir("/proc/self/task");
  if (!tasks) {
    return false;
  }
  for (const auto& task : tasks->entries) {
    auto comm = util::read_file("/proc/self/task/" + task.name + "/comm");
    if (comm && *comm == std::string(name) + "\n") {
      return true;
    }
  }
  return false;
}

TEST(StopHandler, SigintClearsRunning)
{
  auto running = std::make_shared<std::atomic<bool>>(true);
  ASSERT_TRUE(install_stop_handler(running));
  EXPECT_TRUE(has_thread_named("ctrl-c"));

  struct sigaction current{};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &current), 0);
  EXPECT_NE(current.sa_flags & SA_RESTART, 0);

  // The handler only writes a byte to the pipe; running turns false once the detached thread has
  // read that byte. That happens asynchronously, hence the polling against a 20-second deadline.
  ASSERT_EQ(::raise(SIGINT), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (running->load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(running->load());
  // The thread keeps its own reference and stays for later signals.
  EXPECT_GE(running.use_count(), 2);

  // Later tests in this process can be interrupted again.
  struct sigaction default_action{};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGINT, &default_action, nullptr);
}

} // namespace
} // namespace monitor
