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

// The next field of `cursor` and advances past it; an empty view when no
// field is left (a field itself is never empty).
std::string_view next_field(FieldCursor& cursor);

// True when valid UTF-8 `text` holds at least one character that is not
// White_Space.
bool has_field(std::string_view text);

} // namespace monitor
