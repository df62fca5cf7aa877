// Placeholder implementations; replaced by the real text helpers.
#include "util/text.hpp"

#include <stdexcept>

namespace util {

#define VKT_TODO throw std::logic_error("not implemented")
bool is_valid_utf8(std::string_view) { VKT_TODO; }
std::string decode_lenient(std::string_view) { VKT_TODO; }
char32_t next_code_point(std::string_view, std::size_t&) { VKT_TODO; }
void append_utf8(std::string&, char32_t) { VKT_TODO; }
bool is_white_space(char32_t) { VKT_TODO; }
std::string_view trim_white_space(std::string_view) { VKT_TODO; }
std::string quote_text(std::string_view) { VKT_TODO; }
std::string quote_path(std::string_view) { VKT_TODO; }
std::string plain_path(std::string_view) { VKT_TODO; }
std::string shell_quote(std::string_view) { VKT_TODO; }
std::optional<std::int64_t> parse_i64(std::string_view) { VKT_TODO; }
std::optional<std::int32_t> parse_i32(std::string_view) { VKT_TODO; }
std::optional<std::uint64_t> parse_u64(std::string_view) { VKT_TODO; }
std::optional<std::uint32_t> parse_u32(std::string_view) { VKT_TODO; }
bool is_grapheme_extend(char32_t) { VKT_TODO; }
bool is_escaped_category(char32_t) { VKT_TODO; }

} // namespace util
