#include "monitor/procfs_file.hpp"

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

// Where read_whole begins.
enum class ReadFrom
{
  start,
  current_offset,
};

// Reads the file behind `fd` into `buffer` and returns the length read.
// From the start, each pread asks for the bytes after those already read,
// beginning at offset 0, and the descriptor's own offset is left alone; from
// the current offset, plain reads carry on from the descriptor's offset.
std::expected<std::size_t, int> read_whole(int fd, std::string& buffer, ReadFrom from)
{
  if (buffer.size() < k_initial_buffer_size) {
    buffer.resize(k_initial_buffer_size);
  }
  std::size_t length = 0;
  for (;;) {
    const std::size_t room = buffer.size() - length;
    const ssize_t n = from == ReadFrom::start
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
  return read_whole(fd, buffer, ReadFrom::current_offset);
}

ProcfsFile::ProcfsFile(std::string path) : m_path(std::move(path)) {}

std::expected<std::string_view, util::IoError> ProcfsFile::read_text()
{
  if (!m_fd.valid()) {
    auto opened = util::open_for_reading(m_path);
    if (!opened) {
      return std::unexpected(opened.error());
    }
    m_fd = std::move(*opened);
  }
  const auto length = read_whole(m_fd.get(), m_buffer, ReadFrom::start);
  if (!length) {
    // A file that failed once may work when opened again (a remount, say).
    m_fd.reset();
    return std::unexpected(util::IoError::from_errno(length.error()));
  }
  const std::string_view text(m_buffer.data(), *length);
  if (!util::is_valid_utf8(text)) {
    return std::unexpected(util::IoError::invalid_utf8());
  }
  return text;
}

} // namespace monitor
