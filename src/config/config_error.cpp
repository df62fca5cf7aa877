#include "config/config_error.hpp"

#include <string_view>

#include <fmt/format.h>

#include "config/source_text.hpp"
#include "util/text.hpp"

namespace config {

namespace {

std::string key_path_text(const std::vector<std::string>& keys)
{
  if (keys.empty()) {
    return "(none)";
  }
  std::string out;
  for (const auto& key : keys) {
    if (!out.empty()) {
      out += '.';
    }
    out += key;
  }
  return out;
}

// The line under a document line that puts "^" below each character of
// `range` on it (at least one, so that an empty range still shows where it
// is). Tabs are copied so that the marks line up with the text.
std::string marker_line(std::string_view line, std::size_t line_start, ByteRange range)
{
  std::string marks;
  bool marked = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (util::is_continuation(line[i])) {
      continue;
    }
    const std::size_t at = line_start + i;
    if (at >= range.end && marked) {
      break;
    }
    if (at >= range.start && (at < range.end || !marked)) {
      marks += '^';
      marked = true;
    } else {
      marks += line[i] == '\t' ? '\t' : ' ';
    }
  }
  if (!marked) {
    marks += '^';
  }
  return marks;
}

void append_document(std::string& out, std::string_view document, const std::optional<ByteRange>& range)
{
  if (document.empty()) {
    out += "document: (empty)";
    return;
  }
  out += "document:";
  std::size_t line_count = 1;
  for (char c : document) {
    line_count += c == '\n' ? 1 : 0;
  }
  const int width = static_cast<int>(fmt::formatted_size("{}", line_count));
  std::size_t start = 0;
  for (std::size_t number = 1; start <= document.size(); ++number) {
    auto newline = document.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? document.size() : newline;
    std::string_view line = document.substr(start, end - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const bool touched = range && range->start <= end && (range->end > start || range->start >= start);
    // The empty piece after a final line feed is shown only when the range
    // points there (an error at the very end of the document).
    const bool last_empty = newline == std::string_view::npos && start == document.size();
    if (!last_empty || touched) {
      out += fmt::format("\n{:>{}} | {}", number, width, line);
      if (touched) {
        out += fmt::format("\n{:>{}} | {}", "", width, marker_line(line, start, *range));
      }
    }
    if (newline == std::string_view::npos) {
      break;
    }
    start = newline + 1;
  }
}

} // namespace

std::string describe_config_error(const ConfigError& error)
{
  std::string out = error.message;
  out += "\nkey path: " + key_path_text(error.keys);
  if (error.range) {
    const TextPosition at = text_position(error.document, error.range->start);
    out += fmt::format("\nbyte range: {}..{} (line {}, column {})", error.range->start, error.range->end, at.line,
                       at.column);
  } else {
    out += "\nbyte range: unknown";
  }
  out += '\n';
  append_document(out, error.document, error.range);
  return out;
}

} // namespace config
