#pragma once

#include <string>
#include <string_view>

namespace util {

// The text of an error for bytes that should be, but are not, valid UTF-8.
inline constexpr std::string_view k_invalid_utf8_message = "stream did not contain valid UTF-8";

// What went wrong in a file-system or process operation.
enum class IoErrorKind {
  NotFound,
  InvalidInput,
  InvalidData,
  Other,
  Os, // an operating-system error number; see IoError::os_code
};

// The failure of a file-system or process operation: a kind and the text
// that describes it.
struct IoError
{
  IoErrorKind kind = IoErrorKind::Other;
  int os_code = 0;     // errno when kind came from the system, else 0
  std::string message; // the text shown for errors that carry no errno

  // An error from errno `code`. ENOENT also counts as "not found" for
  // is_not_found().
  static IoError from_errno(int code);
  // An error of `kind` whose display form is `message` alone.
  static IoError custom(IoErrorKind kind, std::string message);
  // Bytes read as text that are not valid UTF-8: kind InvalidData, with the
  // text k_invalid_utf8_message.
  static IoError invalid_utf8();

  // True for ENOENT and for errors of kind NotFound.
  bool is_not_found() const;

  // The message alone, or for a system error the C-locale strerror text
  // followed by " (os error N)".
  std::string display() const;

  // The lower-case name of the kind of failure: "not found", "invalid
  // input", "invalid data" or "other" for those kinds; for a system error
  // the group of its errno ("permission denied" for EACCES and EPERM, "is a
  // directory", "not a directory", "interrupted", "invalid input", "out of
  // memory", "not found"), or "uncategorized" for any other errno.
  std::string_view kind_name() const;
};

} // namespace util
