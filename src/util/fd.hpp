#pragma once

#include <expected>

#include "util/io_error.hpp"

namespace util {

// Owns a file descriptor and closes it when it goes out of scope.
class Fd
{
public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(Fd&& other) noexcept;
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Gives up ownership: the caller closes the returned descriptor.
  int release();
  // Closes the descriptor now, if any, ignoring errors.
  void reset();
  // Closes the descriptor now and reports the error close gives (EINTR
  // counts as closed, since Linux releases the descriptor anyway).
  std::expected<void, IoError> close();

private:
  int m_fd = -1;
};

} // namespace util
