#include "util/clean_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace util {

namespace {

bool is_open(int fd)
{
  return ::fcntl(fd, F_GETFD) >= 0 || errno != EBADF;
}

// Opens /dev/null as `fd`. With the lower standard descriptors open already,
// open returns `fd` itself; the dup2 covers a lower one that could not be
// opened.
void open_dev_null_as(int fd)
{
  int opened;
  do {
    opened = ::open("/dev/null", O_RDWR);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0 || opened == fd) {
    return;
  }
  ::dup2(opened, fd);
  ::close(opened);
}

void set_action(int signal, void (*handler)(int))
{
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

} // namespace

void clean_start()
{
  // Before anything else opens a descriptor: with fd 1 closed, the monitor's
  // stop pipe would become standard output and take the daemon's lines as
  // stop requests.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!is_open(fd)) {
      open_dev_null_as(fd);
    }
  }
  set_action(SIGPIPE, SIG_IGN);
  // An ignored SIGCHLD makes the kernel reap children at once, so waitpid
  // would fail with ECHILD for every probe and reporter. The flags are
  // cleared as well (SA_NOCLDWAIT has the same effect).
  set_action(SIGCHLD, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace util
