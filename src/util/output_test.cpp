#include "util/output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "util/fd.hpp"

namespace {

// For one test: SIGPIPE ignored, as the daemon has it, so that a write to a
// pipe without a reader fails with EPIPE; standard output and the SIGPIPE
// action are put back at the end, whatever assertion failed.
class ScopedStdoutRedirect
{
public:
  ScopedStdoutRedirect()
  {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &m_saved_action);
    std::fflush(stdout);
    m_saved_stdout = util::Fd(::dup(STDOUT_FILENO));
  }
  ScopedStdoutRedirect(const ScopedStdoutRedirect&) = delete;
  ScopedStdoutRedirect& operator=(const ScopedStdoutRedirect&) = delete;
  ~ScopedStdoutRedirect()
  {
    std::fflush(stdout);
    ::dup2(m_saved_stdout.get(), STDOUT_FILENO);
    ::sigaction(SIGPIPE, &m_saved_action, nullptr);
  }

  // Makes standard output the write end of a new pipe and returns its read
  // end; with `keep_reader` false the read end is closed at once. The pipe
  // is non-blocking, so that a write which fills it fails instead of hanging
  // the test.
  util::Fd to_pipe(bool keep_reader)
  {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    util::Fd read_end(fds[0]);
    util::Fd write_end(fds[1]);
    EXPECT_GE(::dup2(write_end.get(), STDOUT_FILENO), 0);
    if (!keep_reader) {
      read_end.reset();
    }
    return read_end;
  }

  // Puts the saved standard output back, so that a pipe's read end sees end
  // of file.
  void restore() { ::dup2(m_saved_stdout.get(), STDOUT_FILENO); }

private:
  struct sigaction m_saved_action{};
  util::Fd m_saved_stdout;
};

// A write that fails must leave nothing behind in the stream: neither bytes
// that would come out later, glued to the next line, nor an error state.
TEST(Output, LineThatCannotBeWrittenIsDroppedAndTheNextIsWritten)
{
  struct Case
  {
    const char* name;
    std::function<void()> lost;
  };
  const std::string large(200000, 'x'); // larger than the stdio buffer
  const Case cases[] = {
    {"println", [] { util::println("lost"); }},
    {"print", [] { util::print("lost"); }},
    {"print larger than the buffer", [&large] { util::print(large); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedStdoutRedirect redirect;
    redirect.to_pipe(false);
    c.lost();
    const util::Fd reader = redirect.to_pipe(true);
    util::println("kept");
    EXPECT_EQ(std::ferror(stdout), 0);
    redirect.restore();

    char buffer[64];
    const ssize_t n = ::read(reader.get(), buffer, sizeof buffer);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "kept\n");
  }
}

} // namespace
