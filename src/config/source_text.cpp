/*
 * Converts between the parser's (line, code-point column) positions and byte offsets in UTF-8
 * text; both directions start counting after a leading byte-order mark, and only non-continuation
 * bytes count as starting a code point.
 */
#include "config/source_text.hpp"

#include "util/text.hpp"

namespace config {

namespace {

constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

// The parser starts counting after a byte-order mark.
std::size_t document_start(std::string_view text)
{
  return text.starts_with(k_byte_order_mark) ? k_byte_order_mark.size() : 0;
}

} // namespace

std::size_t byte_offset(std::string_view text, TextPosition position)
{
  std::size_t offset = document_start(text);
  for (std::uint32_t line = 1; line < position.line; ++line) {
    const auto newline = text.find('\n', offset);
    if (newline == std::string_view::npos) {
      return text.size();
    }
    offset = newline + 1;
  }
  // Each column step moves past one lead byte and all its continuation bytes: in "aé\n", column 3
  // is byte 3, the newline, because é takes bytes 1 and 2.
  for (std::uint32_t column = 1; column < position.column; ++column) {
    if (offset >= text.size() || text[offset] == '\n') {
      break;
    }
    ++offset;
    while (offset < text.size() && util::is_continuation(text[offset])) {
      ++offset;
    }
  }
  return offset;
}

TextPosition text_position(std::string_view text, std::size_t offset)
{
  if (offset > text.size()) {
    offset = text.size();
  }
  TextPosition position;
  for (std::size_t i = document_start(text); i < offset; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else if (!util::is_continuation(text[i])) {
      ++position.column;
    }
  }
  return position;
}

} // namespace config
