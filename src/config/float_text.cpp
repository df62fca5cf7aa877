#include "config/float_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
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

// Shortest round-trip digits in the given notation. The largest fixed form
// (about 1.8e308, or the 324 fractional digits of the smallest subnormal)
// fits well within the buffer.
std::string shortest(double value, std::chars_format format)
{
  std::array<char, 512> buf;
  auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value, format);
  return std::string(buf.data(), result.ptr);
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
  std::string text = shortest(value, std::chars_format::fixed);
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
    std::string text = shortest(value, std::chars_format::scientific);
    const auto e = text.find('e');
    std::string_view exponent = std::string_view(text).substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.remove_prefix(1); // to_chars always writes a sign
    while (exponent.size() > 1 && exponent.front() == '0') {
      exponent.remove_prefix(1);
    }
    return text.substr(0, e) + (negative ? "e-" : "e") + std::string(exponent);
  }
  std::string text = shortest(value, std::chars_format::fixed);
  ensure_fraction(text);
  return text;
}

} // namespace config
