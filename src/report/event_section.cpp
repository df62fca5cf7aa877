#include "report/event_section.hpp"

#include <dirent.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "report/excerpt.hpp"
#include "util/fs.hpp"
#include "util/text.hpp"

namespace report {

namespace {

// An event log's time must lie this close to the previous boot's duration
// for its type word to count.
constexpr double k_event_time_tolerance_secs = 300.0;

constexpr std::uint64_t k_excerpt_tail = 500;

bool is_digit(char c)
{
  return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_word)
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

// The digits of a number text that passed the grammar check, split up.
struct DecimalParts
{
  std::string_view int_digits;
  std::string_view frac_digits;
  std::int64_t exponent = 0; // saturated far beyond the range of a double
};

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

std::optional<double> parse_decimal(std::string_view text)
{
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  }

  // Check the grammar first: std::from_chars alone would also take
  // "nan(...)", hexadecimal forms and a prefix of the text.
  DecimalParts parts;
  std::size_t pos = 0;
  const std::size_t int_start = pos;
  while (pos < body.size() && is_digit(body[pos])) {
    ++pos;
  }
  parts.int_digits = body.substr(int_start, pos - int_start);
  if (pos < body.size() && body[pos] == '.') {
    ++pos;
    const std::size_t frac_start = pos;
    while (pos < body.size() && is_digit(body[pos])) {
      ++pos;
    }
    parts.frac_digits = body.substr(frac_start, pos - frac_start);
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
    const std::size_t exp_start = pos;
    std::int64_t exponent = 0;
    while (pos < body.size() && is_digit(body[pos])) {
      exponent = std::min<std::int64_t>(exponent * 10 + (body[pos] - '0'), 1'000'000'000);
      ++pos;
    }
    if (pos == exp_start) {
      return std::nullopt;
    }
    parts.exponent = exp_negative ? -exponent : exponent;
  }
  if (pos != body.size()) {
    return std::nullopt;
  }

  double value = 0.0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = overflows(parts) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return sign * value;
}

EventLine parse_event_line(std::string_view line)
{
  EventLine parsed;
  const auto open = line.find('[');
  if (open == std::string_view::npos) {
    return parsed;
  }
  const std::string_view rest = line.substr(open + 1);
  const auto close = rest.find(']');
  if (close == std::string_view::npos) {
    return parsed;
  }
  parsed.secs = parse_decimal(util::trim_white_space(rest.substr(0, close)));

  const std::string_view after_time = rest.substr(close + 1);
  const auto second_close = after_time.find(']');
  if (second_close == std::string_view::npos) {
    return parsed;
  }
  std::string_view word = after_time.substr(second_close + 1);
  word = word.substr(0, word.find(':'));
  word = util::trim_white_space(word);
  if (!word.empty()) {
    parsed.type_word = std::string(word);
  }
  return parsed;
}

std::optional<std::string> event_type_candidate(const ShellRunner& run, const std::string& path)
{
  const auto line = read_last_kept_line(path);
  if (!line) {
    return std::nullopt;
  }
  EventLine parsed = parse_event_line(*line);
  // NaN passes both comparisons below, as a number that is not ordered.
  if (!parsed.secs || 0.0 >= *parsed.secs) {
    return std::nullopt;
  }
  const auto duration = last_boot_duration(run);
  if (!duration) {
    return std::nullopt;
  }
  if (std::abs(*parsed.secs - static_cast<double>(*duration)) > k_event_time_tolerance_secs) {
    return std::nullopt;
  }
  return std::move(parsed.type_word);
}

ModuleLogExcerpt module_log_excerpt(std::string_view name)
{
  if (name.find("info") != std::string_view::npos) {
    return {0, 400, false};
  }
  if (name.find("oops") != std::string_view::npos) {
    return {200, 200, false};
  }
  if (name.find("event") != std::string_view::npos) {
    return {0, k_excerpt_tail, true};
  }
  return {0, k_excerpt_tail, false};
}

std::vector<Probe> sys_log_probes(const platform::SystemPaths& paths)
{
  using enum ProbeSource;
  return {
    {"log_kernel", Command, "journalctl -q -k -b -1 -n 200 -o short-monotonic"},
    {"log_kernel_head", Command, "journalctl -q -k -b -1 -o short-monotonic | head -n 100"},
    {"log_sys", Command, "journalctl -q -b -1 -n 100 -o short-monotonic"},
    {"log_xorg", Excerpt, paths.xorg_log_old},
    {"log_dpkg", Excerpt, paths.dpkg_log},
    {"log_dpkg_audit", Excerpt, paths.dpkg_audit_log},
    {"log_kwin_x11", Command, "journalctl -q -b -1 -t kwin_x11 -n 200 -o short-monotonic"},
    {"log_lmx_dock", Command, "journalctl -q -b -1 -t lmx-dock -n 100 -o short-monotonic"},
    // The journal tag is spelled lmq; the key keeps the lmx prefix.
    {"log_lmx_lock", Command, "journalctl -q -b -1 -t lmq-lock -n 100 -o short-monotonic"},
  };
}

namespace {

void add_journal_times(util::JsonValue& doc, const ShellRunner& run)
{
  if (const auto last = last_boot_last_entry(run)) {
    doc["ts_last_info_raw"] = *last;
  }
  auto mono = read_monotonic_secs(run, "journalctl --quiet -b -1 -n 1 -o short-monotonic");
  if (!mono) {
    mono = read_monotonic_secs(run, "journalctl --quiet -b -1 -n 2 -o short-monotonic");
  }
  if (mono) {
    doc["ts_last_info_mono"] = *mono;
  }
  if (const auto first = last_boot_first_entry(run)) {
    doc["ts_last_boot_raw"] = *first;
  }
  // The duration asks the journal again rather than reusing the times above.
  if (const auto duration = last_boot_duration(run)) {
    doc["dur_last_boot_raw"] = *duration;
  }
}

// Returns the "pstore_logs" object: one member per regular file (links
// followed) of the entry's crash-record directory.
util::JsonValue crash_record_excerpts(const ShellRunner& run, const std::string& dir)
{
  util::JsonValue records = util::JsonValue::object();
  const std::string pstore_dir = util::join_path(dir, "pstore");
  const auto entries = util::list_dir(pstore_dir);
  if (!entries) {
    return records;
  }
  for (const auto& entry : entries->entries) {
    const std::string path = util::join_path(pstore_dir, entry.name);
    if (!util::is_regular_file(path) || !util::is_valid_utf8(entry.name)) {
      continue;
    }
    if (auto excerpt = read_log_excerpt(run, path, 0, k_excerpt_tail)) {
      records["pstore_" + entry.name] = std::move(*excerpt);
    }
  }
  return records;
}

struct ModuleLogs
{
  util::JsonValue excerpts = util::JsonValue::object();
  std::optional<std::string> event_type;
};

// Returns the "vellkor_logs" object and the event type of the last event log
// in listing order.
ModuleLogs module_log_excerpts(const ShellRunner& run, const std::string& dir)
{
  ModuleLogs logs;
  const auto entries = util::list_dir(dir);
  if (!entries) {
    return logs;
  }
  for (const auto& entry : entries->entries) {
    const std::string_view name = entry.name;
    if (!util::is_valid_utf8(name) || !name.starts_with("vellkor") || !name.ends_with(".log")) {
      continue;
    }
    // The directory's own bytes, not its plain form: a log entry below a
    // temporary directory whose path is not UTF-8 must still be found.
    const std::string path = dir + "/" + entry.name;
    const ModuleLogExcerpt counts = module_log_excerpt(name);
    if (counts.event_log) {
      // A later event log replaces the type, even when it yields none.
      logs.event_type = event_type_candidate(run, path);
    }
    if (auto excerpt = read_log_excerpt(run, path, counts.head, counts.tail)) {
      logs.excerpts[entry.name] = std::move(*excerpt);
    }
  }
  return logs;
}

} // namespace

void add_event_section(util::JsonValue& doc, const std::string& dir, const platform::SystemPaths& paths,
                       const ShellRunner& run)
{
  add_journal_times(doc, run);
  doc["sys_logs"] = probe_block(run, sys_log_probes(paths));

  const util::JsonValue crash_records = crash_record_excerpts(run, dir);
  const bool crashed = !crash_records.empty();
  if (crashed) {
    doc["pstore_logs"] = crash_records;
  }

  ModuleLogs module_logs = module_log_excerpts(run, dir);
  doc["vellkor_logs"] = std::move(module_logs.excerpts);

  if (crashed) {
    doc["event_type"] = "panic";
  } else if (module_logs.event_type) {
    doc["event_type"] = *module_logs.event_type;
  } else {
    doc["event_type"] = "unknown";
  }
}

} // namespace report
