#include "monitor/procfs_file.hpp"

#include <utility>

#include "util/fs.hpp"
#include "util/text.hpp"

namespace monitor {

namespace {

// Large enough for /proc/meminfo and the /proc/stat of a small machine in
// one read; the buffer doubles when a file is larger.
constexpr std::size_t k_initial_buffer_size = 8192;

} // namespace

ProcfsFile::ProcfsFile(std::string path) : m_path(std::move(path)), m_buffer(k_initial_buffer_size, '\0') {}

std::expected<std::string_view, util::IoError> ProcfsFile::read_text()
{
  if (!m_fd.valid()) {
    auto opened = util::open_for_reading(m_path);
    if (!opened) {
      return std::unexpected(opened.error());
    }
    m_fd = std::move(*opened);
  }
  // The kernel generates the whole text for a read at offset 0, so a read
  // that returns less than the buffer holds has the whole of it. One that
  // fills the buffer may have been cut: it is read again, whole.
  std::expected<std::size_t, int> length;
  for (;;) {
    length = util::read_some(m_fd.get(), m_buffer, 0);
    if (!length || *length < m_buffer.size()) {
      break;
    }
    m_buffer.resize(m_buffer.size() * 2);
  }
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
