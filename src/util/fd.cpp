/*
 * Move-only ownership of a descriptor: a move leaves the source at -1, so exactly one Fd closes
 * it.
 */
#include "util/fd.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace util {

Fd::Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

Fd& Fd::operator=(Fd&& other) noexcept
{
  if (this != &other) {
    reset();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

Fd::~Fd()
{
  reset();
}

int Fd::release()
{
  return std::exchange(m_fd, -1);
}

void Fd::reset()
{
  if (m_fd >= 0) {
    ::close(std::exchange(m_fd, -1));
  }
}

std::expected<void, IoError> Fd::close()
{
  const int fd = release();
  // Released first, so the descriptor counts as closed even when close reports an error.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

} // namespace util
