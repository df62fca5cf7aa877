#include "util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "util/output.hpp"

namespace util {

namespace {

constexpr std::array<std::string_view, 31> k_signal_names = {
  "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",    "SIGTRAP", "SIGABRT", "SIGBUS",  "SIGFPE",
  "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",   "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
  "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",   "SIGTTIN", "SIGTTOU", "SIGURG",  "SIGXCPU",
  "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS",
};

IoError last_os_error()
{
  return IoError::from_errno(errno);
}

// Owns one file descriptor and closes it.
class UniqueFd
{
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept
  {
    if (this != &other) {
      reset();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return m_fd; }

  void reset()
  {
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }

private:
  int m_fd = -1;
};

struct Pipe
{
  UniqueFd read_end;
  UniqueFd write_end;
};

// A close-on-exec fd numbered 3 or higher. A daemon started with one of its
// standard streams closed would otherwise get a pipe end as fd 0, 1 or 2, and
// the child's dup2 onto those numbers would overwrite a pipe end it still
// needs.
std::expected<UniqueFd, IoError> above_stdio(int fd)
{
  UniqueFd owned(fd);
  if (fd > STDERR_FILENO) {
    return owned;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) {
    return std::unexpected(last_os_error());
  }
  return UniqueFd(moved);
}

std::expected<Pipe, IoError> make_pipe()
{
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return std::unexpected(last_os_error());
  }
  auto read_end = above_stdio(fds[0]);
  auto write_end = above_stdio(fds[1]);
  if (!read_end) {
    return std::unexpected(read_end.error());
  }
  if (!write_end) {
    return std::unexpected(write_end.error());
  }
  return Pipe{std::move(*read_end), std::move(*write_end)};
}

// posix_spawn_file_actions_t with its destroy call.
class FileActions
{
public:
  FileActions() { posix_spawn_file_actions_init(&m_actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }

  posix_spawn_file_actions_t* get() { return &m_actions; }

private:
  posix_spawn_file_actions_t m_actions;
};

// Starts `bash -c <command_line>` with `actions` applied in the child. The
// child begins with every signal at its default action and nothing blocked,
// whatever the daemon set up for itself (a SIGPIPE ignored here must still
// end a `yes | head` pipeline in a probe). The one exception is glibc's own:
// its two internal signals (32 and 33), which sigfillset leaves out, reach the
// new program ignored; glibc programs install their own handlers for them.
// Every fd above 2 is closed in the
// child: the daemon's own files, sockets and pipes are no business of a probe
// or reporter, and a leaked pipe write end would keep a reader waiting.
std::expected<pid_t, IoError> spawn_bash(std::string_view command_line, FileActions& actions)
{
  // exec takes C strings: an embedded NUL would silently cut the command
  // short and run something else than asked.
  if (command_line.find('\0') != std::string_view::npos) {
    return std::unexpected(IoError::custom(IoErrorKind::InvalidInput, "nul byte found in provided data"));
  }

  int rc = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  if (rc != 0) {
    return std::unexpected(IoError::from_errno(rc));
  }

  posix_spawnattr_t attr;
  rc = posix_spawnattr_init(&attr);
  if (rc != 0) {
    return std::unexpected(IoError::from_errno(rc));
  }
  sigset_t all_signals;
  sigset_t no_signals;
  sigfillset(&all_signals);
  sigemptyset(&no_signals);
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  posix_spawnattr_setsigdefault(&attr, &all_signals);
  posix_spawnattr_setsigmask(&attr, &no_signals);

  std::string program = "bash";
  std::string dash_c = "-c";
  std::string command(command_line);
  char* argv[] = {program.data(), dash_c.data(), command.data(), nullptr};

  // Whatever the daemon printed must come before anything the child writes.
  flush_stdout();

  pid_t pid = -1;
  // posix_spawnp searches PATH and, in glibc, reports a failed exec (bash not
  // found, not executable) through its return value.
  rc = posix_spawnp(&pid, program.c_str(), actions.get(), &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    return std::unexpected(IoError::from_errno(rc));
  }
  return pid;
}

// Reads both pipes until each reports end of file. Polling both at once
// matters: a child that fills the stderr pipe while the daemon blocks reading
// stdout (or the other way round) would wait for ever.
std::expected<void, IoError> drain(std::array<UniqueFd, 2>& fds, std::array<std::string*, 2> sinks)
{
  std::array<pollfd, 2> polled{};
  for (std::size_t i = 0; i < fds.size(); ++i) {
    polled[i] = pollfd{fds[i].get(), POLLIN, 0};
  }
  std::array<char, 65536> buffer;
  // poll skips entries with a negative fd, which marks a finished stream.
  while (polled[0].fd >= 0 || polled[1].fd >= 0) {
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(last_os_error());
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) {
        continue;
      }
      const ssize_t n = read(polled[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0) {
        fds[i].reset();
        polled[i].fd = -1;
      } else if (errno != EINTR && errno != EAGAIN) {
        return std::unexpected(last_os_error());
      }
    }
  }
  return {};
}

} // namespace

bool ExitStatus::success() const
{
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

std::string ExitStatus::display() const
{
  if (WIFEXITED(wait_status)) {
    return fmt::format("exit status: {}", WEXITSTATUS(wait_status));
  }
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    std::string text = fmt::format("signal: {}", signal);
    const std::string_view name = signal_name(signal);
    if (!name.empty()) {
      text += fmt::format(" ({})", name);
    }
    if (WCOREDUMP(wait_status)) {
      text += " (core dumped)";
    }
    return text;
  }
  // waitpid without WUNTRACED or WCONTINUED reports only the two cases above.
  return fmt::format("wait status: {}", wait_status);
}

std::string_view signal_name(int n)
{
  if (n < 1 || n > static_cast<int>(k_signal_names.size())) {
    return {};
  }
  return k_signal_names[static_cast<std::size_t>(n - 1)];
}

std::expected<CapturedOutput, IoError> run_bash_captured(std::string_view command_line)
{
  auto out_pipe = make_pipe();
  if (!out_pipe) {
    return std::unexpected(out_pipe.error());
  }
  auto err_pipe = make_pipe();
  if (!err_pipe) {
    return std::unexpected(err_pipe.error());
  }

  // The pipe ends are close-on-exec; dup2 gives the child inheritable copies
  // as its fds 1 and 2.
  FileActions actions;
  int rc = posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) {
    rc = posix_spawn_file_actions_adddup2(actions.get(), out_pipe->write_end.get(), STDOUT_FILENO);
  }
  if (rc == 0) {
    rc = posix_spawn_file_actions_adddup2(actions.get(), err_pipe->write_end.get(), STDERR_FILENO);
  }
  if (rc != 0) {
    return std::unexpected(IoError::from_errno(rc));
  }

  const auto pid = spawn_bash(command_line, actions);
  // The daemon's copies of the write ends must go, or the reads below would
  // never see end of file.
  out_pipe->write_end.reset();
  err_pipe->write_end.reset();
  if (!pid) {
    return std::unexpected(pid.error());
  }

  CapturedOutput captured;
  std::array<UniqueFd, 2> read_ends = {std::move(out_pipe->read_end), std::move(err_pipe->read_end)};
  const auto drained = drain(read_ends, {&captured.out, &captured.err});
  // On a read error, closing the read ends lets a child still writing fail
  // with SIGPIPE instead of blocking, so the wait below ends and no zombie is
  // left behind.
  read_ends[0].reset();
  read_ends[1].reset();
  const auto status = wait_child(*pid);
  if (!drained) {
    return std::unexpected(drained.error());
  }
  if (!status) {
    return std::unexpected(status.error());
  }
  captured.status = *status;
  return captured;
}

std::expected<pid_t, IoError> spawn_bash_inherited(std::string_view command_line)
{
  FileActions actions;
  return spawn_bash(command_line, actions);
}

std::expected<ExitStatus, IoError> wait_child(pid_t pid)
{
  // waitpid would read 0 and -1 as "any child", which is never what is meant.
  if (pid <= 0) {
    return std::unexpected(IoError::from_errno(ECHILD));
  }
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, 0);
    if (ended == pid) {
      return ExitStatus{status};
    }
    if (ended < 0 && errno != EINTR) {
      return std::unexpected(last_os_error());
    }
  }
}

std::expected<std::string, IoError> run_bash_stdout(std::string_view command_line)
{
  auto captured = run_bash_captured(command_line);
  if (!captured) {
    return std::unexpected(captured.error());
  }
  return std::move(captured->out);
}

} // namespace util
