#include "util/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>

// Sorted, disjoint, inclusive [first, last] ranges, generated from ICU at
// build time by tools/gen_unicode_tables.cpp.
namespace util::unicode_tables {
extern const char32_t k_grapheme_extend[][2];
extern const std::size_t k_grapheme_extend_count;
extern const char32_t k_escaped_category[][2];
extern const std::size_t k_escaped_category_count;
} // namespace util::unicode_tables

namespace util {

namespace {

constexpr char32_t k_replacement_character = 0xFFFD;
constexpr std::string_view k_replacement_utf8 = "\xEF\xBF\xBD";
constexpr char32_t k_max_code_point = 0x10FFFF;

// One step of decoding: a code point and its length, or, for ill-formed
// input, the length of the maximal invalid subpart that starts there.
struct Decoded
{
  char32_t code_point;
  std::size_t length;
  bool valid;
};

unsigned byte_at(std::string_view bytes, std::size_t pos)
{
  return static_cast<unsigned char>(bytes[pos]);
}

// Decodes the sequence at `pos` (which must be < bytes.size()) by the table of
// well-formed UTF-8 byte sequences. The second byte's range depends on the
// lead byte (that is what rules out overlongs, surrogates and values above
// U+10FFFF); later bytes are plain continuation bytes. An invalid sequence
// ends at the first byte that cannot continue it, so each maximal invalid
// subpart is consumed as one unit and the byte that broke it starts the next.
Decoded decode_one(std::string_view bytes, std::size_t pos)
{
  const unsigned lead = byte_at(bytes, pos);
  if (lead < 0x80) {
    return {lead, 1, true};
  }

  std::size_t continuation_count = 0;
  char32_t code_point = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation_count = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation_count = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) {
      low = 0xA0; // below: overlong
    } else if (lead == 0xED) {
      high = 0x9F; // above: surrogates
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation_count = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) {
      low = 0x90; // below: overlong
    } else if (lead == 0xF4) {
      high = 0x8F; // above: beyond U+10FFFF
    }
  } else {
    // A continuation byte, C0, C1 or F5..FF: never the start of anything.
    return {k_replacement_character, 1, false};
  }

  std::size_t length = 1;
  for (std::size_t i = 0; i < continuation_count; ++i) {
    if (pos + length >= bytes.size()) {
      return {k_replacement_character, length, false};
    }
    const unsigned next = byte_at(bytes, pos + length);
    if (next < low || next > high) {
      return {k_replacement_character, length, false};
    }
    code_point = (code_point << 6) | (next & 0x3F);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length, true};
}

// The number of ASCII bytes at the start of `bytes`. Logs and command output
// are mostly ASCII and can be large, so eight bytes are tested at a time.
std::size_t ascii_prefix_length(std::string_view bytes)
{
  constexpr std::uint64_t k_high_bits = 0x8080808080808080;
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof(word));
    if ((word & k_high_bits) != 0) {
      break;
    }
  }
  while (i < size && static_cast<unsigned char>(data[i]) < 0x80) {
    ++i;
  }
  return i;
}

bool in_ranges(std::span<const char32_t[2]> ranges, char32_t cp)
{
  // The first range whose last code point is >= cp is the only one that can
  // hold cp.
  const auto it =
    std::lower_bound(ranges.begin(), ranges.end(), cp, [](const char32_t(&range)[2], char32_t value) {
      return range[1] < value;
    });
  return it != ranges.end() && (*it)[0] <= cp;
}

void append_code_point_escape(std::string& out, char32_t cp)
{
  char digits[8];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), static_cast<std::uint32_t>(cp), 16);
  out += "\\u{";
  out.append(digits, result.ptr);
  out += '}';
}

void append_byte_escape(std::string& out, unsigned byte)
{
  constexpr std::string_view k_hex_digits = "0123456789ABCDEF";
  out += "\\x";
  out += k_hex_digits[byte >> 4];
  out += k_hex_digits[byte & 0x0F];
}

// Escapes one ASCII character. Of ASCII, only the controls (Cc) and the
// space (Zs, exempt) belong to the escaped categories, and no ASCII character
// is Grapheme_Extend, so no table look-up is needed here.
void append_quoted_ascii(std::string& out, char c, bool escape_apostrophe)
{
  switch (c) {
  case '"':
    out += "\\\"";
    return;
  case '\\':
    out += "\\\\";
    return;
  case '\t':
    out += "\\t";
    return;
  case '\r':
    out += "\\r";
    return;
  case '\n':
    out += "\\n";
    return;
  case '\0':
    out += "\\0";
    return;
  case '\'':
    out += escape_apostrophe ? "\\'" : "'";
    return;
  default:
    break;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) {
    append_code_point_escape(out, byte);
  } else {
    out += c;
  }
}

// The quoted form shared by quote_text and quote_path. In the path form the
// apostrophe is escaped and each byte of invalid UTF-8 is shown as \xHH; text
// is expected to be valid, and any invalid part of it is shown as U+FFFD.
std::string quote(std::string_view bytes, bool path_form)
{
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (byte_at(bytes, pos) < 0x80) {
      append_quoted_ascii(out, bytes[pos], path_form);
      ++pos;
      continue;
    }
    const Decoded decoded = decode_one(bytes, pos);
    if (!decoded.valid) {
      if (path_form) {
        for (std::size_t i = 0; i < decoded.length; ++i) {
          append_byte_escape(out, byte_at(bytes, pos + i));
        }
      } else {
        out += k_replacement_utf8;
      }
    } else if (is_grapheme_extend(decoded.code_point) || is_escaped_category(decoded.code_point)) {
      append_code_point_escape(out, decoded.code_point);
    } else {
      out += bytes.substr(pos, decoded.length);
    }
    pos += decoded.length;
  }
  out += '"';
  return out;
}

template<typename T>
std::optional<T> parse_integer(std::string_view text)
{
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!all_ascii_digits(text)) {
    return std::nullopt;
  }
  if constexpr (std::is_unsigned_v<T>) {
    if (negative) {
      return std::nullopt;
    }
  }

  // Parse the magnitude unsigned, so that the most negative value, whose
  // magnitude is one more than the greatest positive value, parses too.
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if constexpr (std::is_signed_v<T>) {
    if (negative) {
      if (magnitude > max + 1) {
        return std::nullopt;
      }
      return magnitude == 0 ? T{0} : static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
    }
  }
  if (magnitude > max) {
    return std::nullopt;
  }
  return static_cast<T>(magnitude);
}


bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word)
{
  if (text.size() != lower_word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != lower_word[i]) {
      return false;
    }
  }
  return true;
}

// Returns the run of ASCII digits of `text` at `pos` and moves `pos` past it.
std::string_view take_digits(std::string_view text, std::size_t& pos)
{
  const std::size_t start = pos;
  while (pos < text.size() && is_ascii_digit(text[pos])) {
    ++pos;
  }
  return text.substr(start, pos - start);
}

// The digits of an unsigned number text that fits the decimal grammar,
// split up.
struct DecimalParts
{
  std::string_view int_digits;
  std::string_view frac_digits;
  std::int64_t exponent = 0; // saturated far beyond the range of a double
};

// Splits `body`, a number text without its sign, when the whole of it fits
// the decimal grammar of parse_f64; nothing otherwise.
std::optional<DecimalParts> split_decimal(std::string_view body)
{
  DecimalParts parts;
  std::size_t pos = 0;
  parts.int_digits = take_digits(body, pos);
  if (pos < body.size() && body[pos] == '.') {
    ++pos;
    parts.frac_digits = take_digits(body, pos);
  }
  if (parts.int_digits.empty() && parts.frac_digits.empty()) {
    return std::nullopt;
  }
  if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
    ++pos;
    bool exp_negative = false;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) {
      exp_negative = body[pos] == '-';
      ++pos;
    }
    const std::string_view exp_digits = take_digits(body, pos);
    if (exp_digits.empty()) {
      return std::nullopt;
    }
    std::int64_t exponent = 0;
    for (const char c : exp_digits) {
      exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    parts.exponent = exp_negative ? -exponent : exponent;
  }
  if (pos != body.size()) {
    return std::nullopt;
  }
  return parts;
}

// Whether a number whose conversion reported "out of range" was too large
// (rather than too small): the position of its first significant digit,
// counted in powers of ten, is at least zero. A number without one is zero.
bool overflows(const DecimalParts& parts)
{
  std::int64_t position = static_cast<std::int64_t>(parts.int_digits.size()) - 1;
  for (const std::string_view digits : {parts.int_digits, parts.frac_digits}) {
    for (const char c : digits) {
      if (c != '0') {
        return position + parts.exponent >= 0;
      }
      --position;
    }
  }
  return false;
}

} // namespace

bool all_ascii_digits(std::string_view text)
{
  return !text.empty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

bool is_continuation(char byte)
{
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool is_valid_utf8(std::string_view bytes)
{
  std::size_t pos = 0;
  while (true) {
    pos += ascii_prefix_length(bytes.substr(pos));
    if (pos == bytes.size()) {
      return true;
    }
    const Decoded decoded = decode_one(bytes, pos);
    if (!decoded.valid) {
      return false;
    }
    pos += decoded.length;
  }
}

std::string decode_lenient(std::string_view bytes)
{
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t ascii_length = ascii_prefix_length(bytes.substr(pos));
    out.append(bytes.substr(pos, ascii_length));
    pos += ascii_length;
    if (pos == bytes.size()) {
      return out;
    }
    const Decoded decoded = decode_one(bytes, pos);
    if (decoded.valid) {
      out.append(bytes.substr(pos, decoded.length));
    } else {
      out += k_replacement_utf8;
    }
    pos += decoded.length;
  }
}

char32_t next_code_point(std::string_view text, std::size_t& pos)
{
  if (pos >= text.size()) {
    pos = text.size();
    return k_replacement_character;
  }
  const Decoded decoded = decode_one(text, pos);
  pos += decoded.length;
  return decoded.code_point;
}

void append_utf8(std::string& out, char32_t cp)
{
  if (cp > k_max_code_point || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out += k_replacement_utf8;
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_white_space(char32_t cp)
{
  switch (cp) {
  case 0x0009: // tab, line feed, line tabulation, form feed, carriage return
  case 0x000A:
  case 0x000B:
  case 0x000C:
  case 0x000D:
  case 0x0020: // space
  case 0x0085: // next line
  case 0x00A0: // no-break space
  case 0x1680: // ogham space mark
  case 0x2000: // en quad .. hair space
  case 0x2001:
  case 0x2002:
  case 0x2003:
  case 0x2004:
  case 0x2005:
  case 0x2006:
  case 0x2007:
  case 0x2008:
  case 0x2009:
  case 0x200A:
  case 0x2028: // line separator
  case 0x2029: // paragraph separator
  case 0x202F: // narrow no-break space
  case 0x205F: // medium mathematical space
  case 0x3000: // ideographic space
    return true;
  default:
    // U+180E (Mongolian vowel separator) lost White_Space in Unicode 6.3.
    return false;
  }
}

std::string_view trim_white_space(std::string_view text)
{
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decode_one(text, begin);
    if (!decoded.valid || !is_white_space(decoded.code_point)) {
      break;
    }
    begin += decoded.length;
  }

  std::size_t end = text.size();
  while (end > begin) {
    // Step back over continuation bytes to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && is_continuation(text[start])) {
      --start;
    }
    const Decoded decoded = decode_one(text, start);
    if (!decoded.valid || start + decoded.length != end || !is_white_space(decoded.code_point)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string quote_text(std::string_view text)
{
  return quote(text, false);
}

std::string quote_path(std::string_view path_bytes)
{
  return quote(path_bytes, true);
}

std::string plain_path(std::string_view path_bytes)
{
  return decode_lenient(path_bytes);
}

std::string shell_quote(std::string_view value)
{
  std::string out;
  out.reserve(value.size() + 2);
  out += '\'';
  for (char c : value) {
    if (c == '\'') {
      // Close the quotes, add an escaped apostrophe, open them again.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::optional<std::int64_t> parse_i64(std::string_view text)
{
  return parse_integer<std::int64_t>(text);
}

std::optional<std::int32_t> parse_i32(std::string_view text)
{
  return parse_integer<std::int32_t>(text);
}

std::optional<std::uint64_t> parse_u64(std::string_view text)
{
  return parse_integer<std::uint64_t>(text);
}

std::optional<std::uint32_t> parse_u32(std::string_view text)
{
  return parse_integer<std::uint32_t>(text);
}

std::optional<double> parse_f64(std::string_view text)
{
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_ascii_case(body, "nan")) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  }

  // Check the grammar first: std::from_chars alone would also take
  // "nan(...)", hexadecimal forms and a prefix of the text.
  const auto parts = split_decimal(body);
  if (!parts) {
    return std::nullopt;
  }
  double value = 0.0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = overflows(*parts) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return sign * value;
}

bool is_grapheme_extend(char32_t cp)
{
  return in_ranges({unicode_tables::k_grapheme_extend, unicode_tables::k_grapheme_extend_count}, cp);
}

bool is_escaped_category(char32_t cp)
{
  return in_ranges({unicode_tables::k_escaped_category, unicode_tables::k_escaped_category_count}, cp);
}

std::vector<std::string_view> split_white_space(std::string_view text)
{
  std::vector<std::string_view> fields;
  std::size_t field_start = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t cp = util::next_code_point(text, pos);
    if (util::is_white_space(cp)) {
      if (field_start != std::string_view::npos) {
        fields.push_back(text.substr(field_start, at - field_start));
        field_start = std::string_view::npos;
      }
    } else if (field_start == std::string_view::npos) {
      field_start = at;
    }
  }
  if (field_start != std::string_view::npos) {
    fields.push_back(text.substr(field_start));
  }
  return fields;
}

} // namespace util
