#include "util/semver.hpp"

#include <algorithm>
#include <vector>

#include "util/text.hpp"

namespace util {

namespace {

bool is_identifier_char(char c)
{
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text)
{
  return std::all_of(text.begin(), text.end(), is_ascii_digit);
}

// A numeric identifier: "0", or digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text)
{
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view text)
{
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(dot + 1);
  }
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Pre-release numeric
// identifiers must not carry leading zeros; build identifiers may.
bool valid_identifiers(std::string_view text, bool pre_release)
{
  for (std::string_view id : split_dots(text)) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return false;
    }
    if (pre_release && all_digits(id) && id.size() > 1 && id.front() == '0') {
      return false;
    }
  }
  return true;
}

// Numeric identifiers have no leading zeros and may exceed 64 bits, so the
// shorter one is the smaller and equal lengths compare as text.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) {
    return a.size() <=> b.size();
  }
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre_release(std::string_view a, std::string_view b)
{
  // A version without a pre-release ranks above every pre-release of it.
  if (a.empty() || b.empty()) {
    return a.empty() <=> b.empty();
  }
  const auto ids_a = split_dots(a);
  const auto ids_b = split_dots(b);
  const std::size_t common = std::min(ids_a.size(), ids_b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const bool num_a = all_digits(ids_a[i]);
    const bool num_b = all_digits(ids_b[i]);
    std::strong_ordering order = std::strong_ordering::equal;
    if (num_a && num_b) {
      order = compare_numeric(ids_a[i], ids_b[i]);
    } else if (num_a != num_b) {
      // Numeric identifiers rank below alphanumeric ones.
      order = num_a ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      order = ids_a[i].compare(ids_b[i]) <=> 0;
    }
    if (order != 0) {
      return order;
    }
  }
  return ids_a.size() <=> ids_b.size();
}

// Moves what follows the first `separator` of `text` into `suffix` and cuts
// it off `text` (nothing happens without a separator). False when the suffix
// is not a valid list of identifiers (pre-release rules when `pre_release`).
bool take_suffix(std::string_view& text, char separator, bool pre_release, std::string& suffix)
{
  const auto at = text.find(separator);
  if (at == std::string_view::npos) {
    return true;
  }
  suffix = std::string(text.substr(at + 1));
  text = text.substr(0, at);
  return valid_identifiers(suffix, pre_release);
}

} // namespace

std::optional<SemVer> parse_semver(std::string_view text)
{
  SemVer version;
  // Build metadata first: a "-" after the "+" belongs to the metadata.
  if (!take_suffix(text, '+', false, version.build) || !take_suffix(text, '-', true, version.pre)) {
    return std::nullopt;
  }
  const auto numbers = split_dots(text);
  if (numbers.size() != 3) {
    return std::nullopt;
  }
  const auto major = parse_number(numbers[0]);
  const auto minor = parse_number(numbers[1]);
  const auto patch = parse_number(numbers[2]);
  if (!major || !minor || !patch) {
    return std::nullopt;
  }
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b)
{
  if (auto order = a.major <=> b.major; order != 0) {
    return order;
  }
  if (auto order = a.minor <=> b.minor; order != 0) {
    return order;
  }
  if (auto order = a.patch <=> b.patch; order != 0) {
    return order;
  }
  return compare_pre_release(a.pre, b.pre);
}

} // namespace util
