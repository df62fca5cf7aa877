#include "monitor/procfs_fields.hpp"

#include "util/text.hpp"

namespace monitor {

namespace {

bool is_ascii_white_space(unsigned char byte)
{
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The byte length of the character at `pos` when it is White_Space, else 0.
// Only characters outside ASCII, which procfs never writes, are decoded.
std::size_t non_ascii_white_space_length(std::string_view text, std::size_t pos)
{
  std::size_t next = pos;
  const char32_t cp = util::next_code_point(text, next);
  return util::is_white_space(cp) ? next - pos : 0;
}

// The end of the run of White_Space characters at `pos`.
std::size_t skip_white_space(std::string_view text, std::size_t pos)
{
  for (;;) {
    while (pos < text.size() && is_ascii_white_space(static_cast<unsigned char>(text[pos]))) {
      ++pos;
    }
    if (pos == text.size() || static_cast<unsigned char>(text[pos]) < 0x80) {
      return pos;
    }
    const std::size_t length = non_ascii_white_space_length(text, pos);
    if (length == 0) {
      return pos;
    }
    pos += length;
  }
}

// The end of the run of characters at `pos` that are not White_Space.
std::size_t skip_field(std::string_view text, std::size_t pos)
{
  for (;;) {
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) > ' ' && static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
    }
    if (pos == text.size()) {
      return pos;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (is_ascii_white_space(byte)) {
        return pos;
      }
      ++pos; // a control character that is not White_Space
      continue;
    }
    if (non_ascii_white_space_length(text, pos) != 0) {
      return pos;
    }
    util::next_code_point(text, pos);
  }
}

} // namespace

std::uint64_t parse_procfs_number(std::string_view field)
{
  if (!field.empty() && field.front() == '+') {
    field.remove_prefix(1);
  }
  if (field.empty()) {
    return 0;
  }
  std::uint64_t value = 0;
  // Nineteen digits always fit in 64 bits; only longer numbers need the
  // overflow check.
  constexpr std::size_t k_safe_digits = 19;
  if (field.size() <= k_safe_digits) {
    for (const char c : field) {
      const auto digit = static_cast<unsigned>(c - '0');
      if (digit > 9) {
        return 0;
      }
      value = value * 10 + digit;
    }
    return value;
  }
  for (const char c : field) {
    if (!util::is_ascii_digit(c)) {
      return 0;
    }
    if (__builtin_mul_overflow(value, 10U, &value)
        || __builtin_add_overflow(value, static_cast<unsigned>(c - '0'), &value)) {
      return 0;
    }
  }
  return value;
}

std::string_view next_field_slow(FieldCursor& cursor)
{
  const std::size_t start = skip_white_space(cursor.text, cursor.pos);
  cursor.pos = skip_field(cursor.text, start);
  return cursor.text.substr(start, cursor.pos - start);
}

bool has_field(std::string_view text)
{
  FieldCursor cursor{text};
  return !next_field(cursor).empty();
}

} // namespace monitor
