#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/fd.hpp"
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

  // The whole current text, valid until the next call, checked to be valid
  // UTF-8. An error when the file cannot be opened or read (the descriptor
  // is then closed and the next call opens the file again) or when the
  // text is not valid UTF-8 (kind InvalidData).
  std::expected<std::string_view, util::IoError> read_text();

private:
  std::string m_path;
  util::Fd m_fd;
  std::string m_buffer;
};

} // namespace monitor
