#include "monitor/procfs_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/fs.hpp"
#include "util/text.hpp"

namespace monitor {

namespace {

// Large enough for /proc/meminfo and the /proc/stat of a small machine in
// one read; the buffer doubles when a file is larger.
constexpr std::size_t k_initial_buffer_size = 8192;

// Reads from `fd` at `offset` (pread) or from its current offset (read).
std::expected<std::size_t, int> read_whole(int fd, std::string& buffer, bool positioned)
{
  if (buffer.size() < k_initial_buffer_size) {
    buffer.resize(k_initial_buffer_size);
  }
  std::size_t length = 0;
  for (;;) {
    const std::size_t room = buffer.size() - length;
    const ssize_t n = positioned
                        ? ::pread(fd, buffer.data() + length, room, static_cast<off_t>(length))
                        : ::read(fd, buffer.data() + length, room);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(errno);
    }
    length += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < room) {
      return length;
    }
    buffer.resize(buffer.size() * 2);
  }
}

} // namespace

std::expected<std::size_t, int> read_to_end(int fd, std::string& buffer)
{
  return read_whole(fd, buffer, false);
}

ProcfsFile::ProcfsFile(std::string path) : m_path(std::move(path)) {}

ProcfsFile::ProcfsFile(ProcfsFile&& other) noexcept
  : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_buffer(std::move(other.m_buffer))
{
}

ProcfsFile& ProcfsFile::operator=(ProcfsFile&& other) noexcept
{
  if (this != &other) {
    close_fd();
    m_path = std::move(other.m_path);
    m_fd = std::exchange(other.m_fd, -1);
    m_buffer = std::move(other.m_buffer);
  }
  return *this;
}

ProcfsFile::~ProcfsFile()
{
  close_fd();
}

void ProcfsFile::close_fd()
{
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

std::expected<std::string_view, util::IoError> ProcfsFile::read_text()
{
  if (m_fd < 0) {
    auto opened = util::open_for_reading(m_path);
    if (!opened) {
      return std::unexpected(opened.error());
    }
    m_fd = opened->release();
  }
  const auto length = read_whole(m_fd, m_buffer, true);
  if (!length) {
    // A file that failed once may work when opened again (a remount, say).
    close_fd();
    return std::unexpected(util::IoError::from_errno(length.error()));
  }
  const std::string_view text(m_buffer.data(), *length);
  if (!util::is_valid_utf8(text)) {
    return std::unexpected(
      util::IoError::invalid_utf8());
  }
  return text;
}

} // namespace monitor
