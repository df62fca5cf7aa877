#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace config {

// A place in a document as the TOML parser reports it: 1-based line, and
// 1-based column counted in code points. A byte-order mark at the start of
// the document is not counted.
struct TextPosition
{
  std::uint32_t line = 1;
  std::uint32_t column = 1;

  bool operator==(const TextPosition&) const = default;
};

// The byte offset in `text` (valid UTF-8) of `position`. A column past the
// end of its line gives the offset of the line's end; a line past the end of
// the document gives the document's size.
std::size_t byte_offset(std::string_view text, TextPosition position);

// The position of byte `offset` in `text` (valid UTF-8), the inverse of
// byte_offset. An offset past the end counts as the end.
TextPosition text_position(std::string_view text, std::size_t offset);

} // namespace config
