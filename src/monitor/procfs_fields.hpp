#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace monitor {

// The value of a procfs number field: ASCII digits with an optional leading
// "+". An empty field, any other character (white space and "-" included)
// or a value that does not fit in 64 bits gives 0.
std::uint64_t parse_procfs_number(std::string_view field);

// Walks the fields of valid UTF-8 text: the pieces between runs of Unicode
// White_Space, with empty pieces dropped.
struct FieldCursor
{
  std::string_view text;
  std::size_t pos = 0;
};

// next_field for text that is not plain ASCII around the cursor.
std::string_view next_field_slow(FieldCursor& cursor);

// The next field of `cursor` and advances past it; an empty view when no
// field is left (a field itself is never empty).
inline std::string_view next_field(FieldCursor& cursor)
{
  // Procfs text is printable ASCII separated by spaces and line feeds; this
  // inline path handles that and hands anything else to next_field_slow.
  const char* const begin = cursor.text.data();
  const char* const end = begin + cursor.text.size();
  const char* p = begin + cursor.pos;
  while (p != end && (*p == ' ' || *p == '\n')) {
    ++p;
  }
  const char* const start = p;
  while (p != end && static_cast<unsigned char>(*p - 0x21) < 0x5F) {
    ++p;
  }
  if (p != end && *p != ' ' && *p != '\n') {
    return next_field_slow(cursor);
  }
  cursor.pos = static_cast<std::size_t>(p - begin);
  return std::string_view(start, static_cast<std::size_t>(p - start));
}

// True when valid UTF-8 `text` holds at least one character that is not
// White_Space.
bool has_field(std::string_view text);

} // namespace monitor
