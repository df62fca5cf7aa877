#include "config/float_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace config {

namespace {

// Non-finite values read the same in both renderings.
std::optional<std::string> non_finite_text(double value)
{
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  return std::nullopt;
}

// The shortest digits that read back to `value` (finite), as the
// scientific form of to_chars gives them: "-2.5e-05", "1e+16".
std::string shortest_scientific(double value)
{
  std::array<char, 64> buf;
  auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  return std::string(buf.data(), result.ptr);
}

// The shortest digits of `value` (finite) written out in plain decimal
// notation, padded with zeros where the digits end before the units place.
// to_chars' own fixed form is not used: it writes the exact binary value of
// large numbers (1.5e300 as 15000000000000000787...), not the shortest digits.
std::string plain_decimal(double value)
{
  const std::string scientific = shortest_scientific(value);
  const auto e = scientific.find('e');
  std::string_view mantissa = std::string_view(scientific).substr(0, e);
  const int exponent = std::stoi(scientific.substr(e + 1));
  std::string text;
  if (mantissa.front() == '-') {
    text += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') {
      digits += c;
    }
  }
  // The digits stand for d.ddd x 10^exponent: the decimal point goes after
  // the first exponent + 1 of them.
  const long point = static_cast<long>(exponent) + 1;
  if (point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-point), '0');
    text += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    text += digits;
    text.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(point));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(point));
  }
  return text;
}

void ensure_fraction(std::string& text)
{
  if (text.find('.') == std::string::npos) {
    text += ".0";
  }
}

} // namespace

std::string plain_float_text(double value)
{
  if (auto text = non_finite_text(value)) {
    return *text;
  }
  std::string text = plain_decimal(value);
  ensure_fraction(text);
  return text;
}

std::string debug_float_text(double value)
{
  if (auto text = non_finite_text(value)) {
    return *text;
  }
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e16 || (magnitude < 1e-4 && value != 0.0)) {
    // to_chars writes "2.5e-05" and "1e+16"; the dump wants "2.5e-5" and
    // "1e16".
    std::string text = shortest_scientific(value);
    const auto e = text.find('e');
    std::string_view exponent = std::string_view(text).substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.remove_prefix(1); // to_chars always writes a sign
    while (exponent.size() > 1 && exponent.front() == '0') {
      exponent.remove_prefix(1);
    }
    return text.substr(0, e) + (negative ? "e-" : "e") + std::string(exponent);
  }
  std::string text = plain_decimal(value);
  ensure_fraction(text);
  return text;
}

} // namespace config
