#include "disk/crypt.hpp"

#include <memory>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

#include "disk/probes.hpp"
#include "util/text.hpp"

namespace disk {

namespace {

// PCRE2's own \s also matches U+180E, which lost the White_Space property
// long ago; spelling the class out keeps it to exactly the 25 White_Space
// code points (and its complement, standing for \S, to everything else).
constexpr std::string_view k_white_space_set =
  "\\x{9}-\\x{d}\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}";

std::string cipher_pattern()
{
  return fmt::format("cipher:[{0}]*([^{0}]+)", k_white_space_set);
}

// \d stays PCRE2's: with UCP it is any Unicode decimal digit (Nd).
std::string key_size_pattern()
{
  return fmt::format("keysize:[{0}]*(\\d+)", k_white_space_set);
}

struct CodeDeleter
{
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter
{
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The text of group 1 of the first match of `pattern` in `subject`.
std::optional<std::string> first_group(std::string_view pattern, std::string_view subject)
{
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  const std::unique_ptr<pcre2_code, CodeDeleter> code(
    pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                  &error_code, &error_offset, nullptr));
  if (!code) {
    return std::nullopt; // the fixed patterns always compile
  }
  const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
    pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!match) {
    return std::nullopt;
  }
  // An empty view may have no data pointer, which PCRE2 refuses.
  const char* subject_data = subject.empty() ? "" : subject.data();
  // Any negative result (no match, invalid UTF-8, a resource limit) is no
  // match.
  const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject_data), subject.size(), 0, 0,
                             match.get(), nullptr);
  if (rc < 2) {
    return std::nullopt;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
  if (ovector[2] == PCRE2_UNSET) {
    return std::nullopt;
  }
  return std::string(subject.substr(ovector[2], ovector[3] - ovector[2]));
}

} // namespace

CryptStatusFields parse_crypt_status(std::string_view status)
{
  return CryptStatusFields{first_group(cipher_pattern(), status), first_group(key_size_pattern(), status)};
}

std::vector<std::string> crypttab_lines_filter(std::string_view text)
{
  std::vector<std::string> lines;
  util::LineCursor cursor{text};
  while (const auto raw = util::next_line(cursor)) {
    // Trimming also drops the "\r" of a "\r\n" line end.
    const std::string_view line = util::trim_white_space(*raw);
    if (!line.empty() && !line.starts_with('#')) {
      lines.emplace_back(line);
    }
  }
  return lines;
}

std::string crypttab_entry_name(std::string_view line)
{
  const auto fields = util::split_white_space(line);
  return fields.empty() ? std::string() : std::string(fields.front());
}

std::optional<util::JsonValue> crypt_entry_info(std::string_view name, const platform::CommandRunner& run)
{
  // The volume name comes from /etc/crypttab and the cipher from cryptsetup's
  // output; both are quoted so that they reach cryptsetup as one argument.
  auto status = run_shell_raw(run, "cryptsetup status " + util::shell_quote(name));
  if (!status) {
    return std::nullopt;
  }
  const CryptStatusFields fields = parse_crypt_status(*status);
  if (!fields.key_size_digits) {
    return std::nullopt;
  }
  // Digits of other scripts match \d but are no decimal number here.
  const auto key_size = util::parse_u32(*fields.key_size_digits);
  if (!key_size || !fields.cipher) {
    return std::nullopt;
  }
  auto benchmark = run_shell_raw(run, fmt::format("cryptsetup benchmark -c {} --key-size {} | tail -n 1",
                                                  util::shell_quote(*fields.cipher), *key_size));
  if (!benchmark) {
    return std::nullopt;
  }
  util::JsonValue entry = util::JsonValue::object();
  entry["device_name"] = std::string(name);
  entry["status"] = std::move(*status);
  entry["benchmark"] = std::move(*benchmark);
  return entry;
}

std::vector<util::JsonValue> collect_crypt_entries(std::string_view crypttab_text, const platform::CommandRunner& run)
{
  std::vector<util::JsonValue> entries;
  for (const auto& line : crypttab_lines_filter(crypttab_text)) {
    if (auto entry = crypt_entry_info(crypttab_entry_name(line), run)) {
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

} // namespace disk
