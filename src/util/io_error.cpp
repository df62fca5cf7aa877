#include "util/io_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace util {

IoError IoError::from_errno(int code)
{
  return IoError{IoErrorKind::Os, code, {}};
}

IoError IoError::custom(IoErrorKind kind, std::string message)
{
  return IoError{kind, 0, std::move(message)};
}

IoError IoError::invalid_utf8()
{
  return custom(IoErrorKind::InvalidData, std::string(k_invalid_utf8_message));
}

bool IoError::is_not_found() const
{
  return kind == IoErrorKind::NotFound || (os_code == ENOENT && kind == IoErrorKind::Os);
}

std::string IoError::display() const
{
  if (kind != IoErrorKind::Os) {
    return message;
  }
  // The daemon never calls setlocale, so strerror gives the C-locale text.
  // strerror_r (GNU form) may return a static string instead of filling buf.
  char buf[256];
  const char* text = strerror_r(os_code, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, os_code);
}

} // namespace util
