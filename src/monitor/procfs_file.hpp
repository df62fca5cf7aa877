#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/io_error.hpp"

namespace monitor {

// Reads the whole content of the open descriptor `fd` from its current
// offset into `buffer` (grown as needed, never shrunk) and returns its
// length. A read that returns less than asked for ends the reading: procfs
// and regular files only do that at the end of the file, and this saves the
// extra read that would return 0. An error is the errno of a failed read
// (EINTR is retried).
std::expected<std::size_t, int> read_to_end(int fd, std::string& buffer);

// A procfs file that stays open between reads. Each read starts again at
// offset 0, which makes the kernel generate the text afresh, so what is read
// is the same as with a new open, at a fraction of the cost.
class ProcfsFile
{
public:
  explicit ProcfsFile(std::string path);
  ProcfsFile(ProcfsFile&& other) noexcept;
  ProcfsFile& operator=(ProcfsFile&& other) noexcept;
  ProcfsFile(const ProcfsFile&) = delete;
  ProcfsFile& operator=(const ProcfsFile&) = delete;
  ~ProcfsFile();

  // The whole current text, valid until the next call, checked to be valid
  // UTF-8. An error when the file cannot be opened or read (the descriptor
  // is then closed and the next call opens the file again) or when the
  // text is not valid UTF-8 (kind InvalidData).
  std::expected<std::string_view, util::IoError> read_text();

private:
  void close_fd();

  std::string m_path;
  int m_fd = -1;
  std::string m_buffer;
};

} // namespace monitor
