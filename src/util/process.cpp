#include "util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "util/fd.hpp"
#include "util/fs.hpp"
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

struct Pipe
{
  Fd read_end;
  Fd write_end;
};

// A close-on-exec fd numbered 3 or higher. A daemon started with one of its
// standard streams closed would otherwise get a pipe end as fd 0, 1 or 2, and
// the child's dup2 onto those numbers would overwrite a pipe end it still
// needs.
std::expected<Fd, IoError> above_stdio(int fd)
{
  Fd owned(fd);
  if (fd > STDERR_FILENO) {
    return owned;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) {
    return std::unexpected(last_os_error());
  }
  return Fd(moved);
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

// The standard streams of a child that captures its output: standard input
// from /dev/null, standard output and error onto these pipe write ends (both
// numbered above 2, see above_stdio).
struct CapturedStreams
{
  int out;
  int err;
};

// The paths at which exec looks for `program`, in PATH order, as execvp
// searches them: an empty PATH entry is the working directory, and without
// PATH the system's default directories are searched.
std::vector<std::string> search_path(std::string_view program)
{
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  for (std::size_t begin = 0;;) {
    const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
    const std::string_view dir = dirs.substr(begin, end - begin);
    candidates.push_back(dir.empty() ? std::string(program) : fmt::format("{}/{}", dir, program));
    if (end == dirs.size()) {
      return candidates;
    }
    begin = end + 1;
  }
}

// The kernel's struct sigaction as rt_sigaction takes it on the common
// architectures (x86, Arm, RISC-V): handler, flags, restorer, 64-bit mask.
struct KernelSigaction
{
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  std::uint64_t mask;
};

constexpr int k_last_signal = 64;

// Sets every signal to its default action and empties the signal mask. The
// raw system calls matter: the libc wrappers refuse the C library's own
// real-time signals (32 and 33), which would otherwise reach the new program
// as the daemon's C library left them. Async-signal-safe; run between fork
// and exec. Setting SIGKILL and SIGSTOP fails and needs nothing.
void reset_signals_in_child()
{
  KernelSigaction default_action{};
  default_action.handler = SIG_DFL;
  for (int signal = 1; signal <= k_last_signal; ++signal) {
    ::syscall(SYS_rt_sigaction, signal, &default_action, nullptr, sizeof default_action.mask);
  }
  const std::uint64_t no_signals = 0;
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &no_signals, nullptr, sizeof no_signals);
}

// Sets up the standard streams of a capturing child; async-signal-safe.
bool redirect_in_child(const CapturedStreams& streams)
{
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd < 0) {
    return false;
  }
  // /dev/null is fd 0 already when the daemon was started with fd 0 closed.
  if (null_fd != STDIN_FILENO) {
    if (::dup2(null_fd, STDIN_FILENO) < 0) {
      return false;
    }
    ::close(null_fd);
  }
  // dup2 leaves the copies inheritable, while the pipe ends themselves stay
  // close-on-exec.
  return ::dup2(streams.out, STDOUT_FILENO) >= 0 && ::dup2(streams.err, STDERR_FILENO) >= 0;
}

// The child's side of spawn_bash, from fork to exec: only async-signal-safe
// calls, nothing allocated. On failure the errno goes to `error_fd` (the
// write end of a close-on-exec pipe, which a successful exec closes) and the
// child exits.
[[noreturn]] void exec_in_child(const std::vector<const char*>& candidates, char* const argv[],
                                const CapturedStreams* captured, int error_fd)
{
  reset_signals_in_child();
  if (captured == nullptr || redirect_in_child(*captured)) {
    // Like execvp: a miss (no such file, no such directory) or a denial
    // passes on to the next PATH entry, any other error ends the search, and
    // a denial met on the way is what is reported when nothing ran.
    bool denied = false;
    for (const char* candidate : candidates) {
      ::execve(candidate, argv, environ);
      if (errno == EACCES) {
        denied = true;
      } else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV && errno != ETIMEDOUT) {
        break;
      }
    }
    if (denied) {
      errno = EACCES;
    }
  }
  const int error = errno;
  ssize_t written;
  do {
    written = ::write(error_fd, &error, sizeof error);
  } while (written < 0 && errno == EINTR);
  ::_exit(127);
}

// Waits for the child's exec through the read end of its error pipe: end of
// file means the exec succeeded, an errno means the child failed to start
// and has exited.
std::optional<int> start_error(int read_fd)
{
  int error = 0;
  const auto n = read_some(read_fd, std::span(reinterpret_cast<char*>(&error), sizeof error));
  if (n && *n == sizeof error) {
    return error;
  }
  // End of file: the exec closed the write end. A pipe of which an int
  // written at once cannot be read whole does not occur; a failed read
  // leaves the outcome to the wait for the child.
  return std::nullopt;
}

// Starts `bash -c <command_line>`, its standard streams either inherited or
// set up as `captured` says. The child begins with every signal at its
// default action and nothing blocked, whatever the daemon set up for itself
// (a SIGPIPE ignored here must still end a `yes | head` pipeline in a probe,
// and a child killed by any signal must be seen as killed). It inherits
// every fd the daemon did not open itself: the daemon opens all of its own
// files, sockets and pipes close-on-exec, so what a child gets beyond its
// standard streams is exactly what the daemon was started with.
std::expected<pid_t, IoError> spawn_bash(std::string_view command_line, const CapturedStreams* captured)
{
  // exec takes C strings, as every system call taking a path does: an
  // embedded NUL would silently cut the command short and run something else
  // than asked.
  if (auto r = check_no_nul(command_line); !r) {
    return std::unexpected(r.error());
  }

  // Everything the child needs is prepared here, before fork: after it, the
  // child may only make async-signal-safe calls.
  std::string program = "bash";
  std::string dash_c = "-c";
  std::string command(command_line);
  char* argv[] = {program.data(), dash_c.data(), command.data(), nullptr};
  const std::vector<std::string> candidate_paths = search_path(program);
  std::vector<const char*> candidates;
  candidates.reserve(candidate_paths.size());
  for (const auto& path : candidate_paths) {
    candidates.push_back(path.c_str());
  }
  auto error_pipe = make_pipe();
  if (!error_pipe) {
    return std::unexpected(error_pipe.error());
  }

  // Whatever the daemon printed must come before anything the child writes.
  flush_stdout();

  // With every signal blocked across fork, no handler of the daemon can run
  // in the child before the child has reset them all.
  sigset_t all_signals;
  sigset_t saved_mask;
  sigfillset(&all_signals);
  int rc = pthread_sigmask(SIG_SETMASK, &all_signals, &saved_mask);
  if (rc != 0) {
    return std::unexpected(IoError::from_errno(rc));
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    exec_in_child(candidates, argv, captured, error_pipe->write_end.get());
  }
  const int fork_errno = errno;
  pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
  if (pid < 0) {
    return std::unexpected(IoError::from_errno(fork_errno));
  }

  // The daemon's copy of the write end must go, or the read would not see
  // end of file after the child's exec.
  error_pipe->write_end.reset();
  if (const auto error = start_error(error_pipe->read_end.get())) {
    // The child has exited with 127; reap it so no zombie stays behind.
    (void)wait_child(pid);
    return std::unexpected(IoError::from_errno(*error));
  }
  return pid;
}

// Reads both pipes until each reports end of file. Polling both at once
// matters: a child that fills the stderr pipe while the daemon blocks reading
// stdout (or the other way round) would wait for ever.
std::expected<void, IoError> drain(std::array<Fd, 2>& fds, std::array<std::string*, 2> sinks)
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
      const auto n = read_some(polled[i].fd, buffer);
      if (n && *n > 0) {
        sinks[i]->append(buffer.data(), *n);
      } else if (n) {
        fds[i].reset();
        polled[i].fd = -1;
      } else if (n.error() != EAGAIN) {
        return std::unexpected(IoError::from_errno(n.error()));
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

  const CapturedStreams streams{out_pipe->write_end.get(), err_pipe->write_end.get()};
  const auto pid = spawn_bash(command_line, &streams);
  // The daemon's copies of the write ends must go, or the reads below would
  // never see end of file.
  out_pipe->write_end.reset();
  err_pipe->write_end.reset();
  if (!pid) {
    return std::unexpected(pid.error());
  }

  CapturedOutput captured;
  std::array<Fd, 2> read_ends = {std::move(out_pipe->read_end), std::move(err_pipe->read_end)};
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
  return spawn_bash(command_line, nullptr);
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
