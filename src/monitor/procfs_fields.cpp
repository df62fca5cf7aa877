#include "monitor/procfs_fields.hpp"

#include "util/text.hpp"

namespace monitor {

namespace {

struct CharClass
{
  std::size_t length; // bytes of the character
  bool white_space;
};

// Procfs text is ASCII, so the ASCII test decides almost every character;
// only other characters are decoded and looked up.
CharClass classify(std::string_view text, std::size_t pos)
{
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    return {1, byte == ' ' || (byte >= '\t' && byte <= '\r')};
  }
  std::size_t next = pos;
  const char32_t cp = util::next_code_point(text, next);
  return {next - pos, util::is_white_space(cp)};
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
  for (const char c : field) {
    if (c < '0' || c > '9') {
      return 0;
    }
    if (__builtin_mul_overflow(value, 10U, &value)
        || __builtin_add_overflow(value, static_cast<unsigned>(c - '0'), &value)) {
      return 0;
    }
  }
  return value;
}

std::string_view next_field(FieldCursor& cursor)
{
  const std::string_view text = cursor.text;
  std::size_t pos = cursor.pos;
  while (pos < text.size()) {
    const CharClass c = classify(text, pos);
    if (!c.white_space) {
      break;
    }
    pos += c.length;
  }
  const std::size_t start = pos;
  while (pos < text.size()) {
    const CharClass c = classify(text, pos);
    if (c.white_space) {
      break;
    }
    pos += c.length;
  }
  cursor.pos = pos;
  return text.substr(start, pos - start);
}

bool has_field(std::string_view text)
{
  FieldCursor cursor{text};
  return !next_field(cursor).empty();
}

} // namespace monitor
