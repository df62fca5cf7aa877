#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/fd.hpp"
#include "util/io_error.hpp"

namespace monitor {

// A procfs file that stays open between reads. Each read starts again at
// offset 0, which makes the kernel generate the text afresh, so what is read
// is the same as with a new open, at a fraction of the cost. The text is
// taken with one read into a buffer larger than it; a read that fills the
// buffer to the brim is taken again into a buffer twice as large.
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
