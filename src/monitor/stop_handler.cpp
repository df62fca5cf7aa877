#include "monitor/stop_handler.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "util/fd.hpp"
#include "util/fs.hpp"

namespace monitor {

namespace {

// The write end of the stop pipe. A signal handler can reach nothing but
// globals, so this is the one global the monitor keeps: a plain descriptor,
// since a handler may only make async-signal-safe calls.
std::atomic<int> g_stop_write_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_sigint(int)
{
  const int saved_errno = errno;
  const char byte = 1;
  // Non-blocking: with the pipe full a stop is pending anyway.
  [[maybe_unused]] const ssize_t written = ::write(g_stop_write_fd.load(std::memory_order_relaxed), &byte, 1);
  errno = saved_errno;
}

void wait_for_stop(util::Fd read_end, std::shared_ptr<std::atomic<bool>> running)
{
  for (;;) {
    char byte;
    const auto n = util::read_some(read_end.get(), std::span(&byte, 1));
    if (!n || *n != 1) {
      // A pipe that fails now fails forever: retrying would only spin.
      return;
    }
    running->store(false);
  }
}

} // namespace

std::expected<void, util::IoError> install_stop_handler(std::shared_ptr<std::atomic<bool>> running)
{
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return std::unexpected(util::IoError::from_errno(errno));
  }
  util::Fd read_end(fds[0]);
  util::Fd write_end(fds[1]);
  const int flags = ::fcntl(write_end.get(), F_GETFL);
  if (flags < 0 || ::fcntl(write_end.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(util::IoError::from_errno(errno));
  }

  // The thread starts before the handler is installed: a handler without a
  // reader would swallow every SIGINT and leave the process unstoppable. The
  // thread owns the read end; when it cannot start, both ends are closed.
  std::thread thread;
  try {
    thread = std::thread(wait_for_stop, std::move(read_end), std::move(running));
  } catch (const std::system_error& e) {
    return std::unexpected(util::IoError::from_errno(e.code().value()));
  }
  const int name_error = ::pthread_setname_np(thread.native_handle(), "ctrl-c");
  thread.detach();

  // The write end stays open for the rest of the process, as the handler
  // and the thread do.
  g_stop_write_fd.store(write_end.release());
  struct sigaction action{};
  action.sa_handler = on_sigint;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGINT, &action, nullptr) != 0) {
    return std::unexpected(util::IoError::from_errno(errno));
  }
  if (name_error != 0) {
    return std::unexpected(util::IoError::from_errno(name_error));
  }
  return {};
}

} // namespace monitor
