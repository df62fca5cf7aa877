/*
 * Builds the errors of file-system and process operations and turns them into text. The factories
 * fill kind, os_code and message. display and kind_name read these fields back: a system error
 * (kind Os) goes by its errno, and every other kind goes by its message or its kind alone.
 */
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
  // ENOENT counts only together with kind Os, the one kind whose os_code from_errno sets; custom
  // always leaves os_code at 0.
  return kind == IoErrorKind::NotFound || (os_code == ENOENT && kind == IoErrorKind::Os);
}

std::string IoError::display() const
{
  if (kind != IoErrorKind::Os) {
    return message;
  }
  // The program never calls setlocale, so strerror gives the C-locale text.
  // strerror_r (GNU form) may return a static string instead of filling buf.
  char buf[256];
  const char* text = strerror_r(os_code, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, os_code);
}

std::string_view IoError::kind_name() const
{
  switch (kind) {
  case IoErrorKind::NotFound:
    return "not found";
  case IoErrorKind::InvalidInput:
    return "invalid input";
  case IoErrorKind::InvalidData:
    return "invalid data";
  case IoErrorKind::Other:
    return "other";
  case IoErrorKind::Os:
    break;
  }
  // Only kind Os gets here. EINVAL shares its name with kind InvalidInput, and ENOENT shares its
  // name with NotFound.
  switch (os_code) {
  case ENOENT:
    return "not found";
  case EACCES:
  case EPERM:
    return "permission denied";
  case EISDIR:
    return "is a directory";
  case ENOTDIR:
    return "not a directory";
  case EINTR:
    return "interrupted";
  case EINVAL:
    return "invalid input";
  case ENOMEM:
    return "out of memory";
  default:
    return "uncategorized";
  }
}

} // namespace util
