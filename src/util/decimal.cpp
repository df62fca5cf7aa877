#include "util/decimal.hpp"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

namespace util {

std::optional<ShortestDecimal> shortest_decimal(double value)
{
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  // The scientific form of to_chars gives the shortest digits that read back
  // exactly, as [-]D[.DDD]e(+|-)XX; its other forms would not: the fixed form
  // writes the exact binary value of large numbers (1.5e300 as
  // 15000000000000000787...).
  char buffer[32];
  const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));

  ShortestDecimal decimal;
  if (scientific.front() == '-') {
    decimal.negative = true;
    scientific.remove_prefix(1);
  }
  const auto e = scientific.find('e');
  for (char c : scientific.substr(0, e)) {
    if (c != '.') {
      decimal.digits += c;
    }
  }
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.front() == '+') {
    exponent_text.remove_prefix(1); // from_chars takes a "-" but no "+"
  }
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), decimal.exponent);
  return decimal;
}

std::string plain_notation(const ShortestDecimal& decimal)
{
  std::string text = decimal.negative ? "-" : "";
  const std::string_view digits = decimal.digits;
  if (decimal.exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-decimal.exponent - 1), '0');
    text += digits;
    return text;
  }
  // The point goes after the first exponent + 1 digits.
  const auto integer_digits = static_cast<std::size_t>(decimal.exponent) + 1;
  if (integer_digits >= digits.size()) {
    text += digits;
    text.append(integer_digits - digits.size(), '0');
    text += ".0";
  } else {
    text += digits.substr(0, integer_digits);
    text += '.';
    text += digits.substr(integer_digits);
  }
  return text;
}

std::string exponent_notation(const ShortestDecimal& decimal)
{
  std::string text = decimal.negative ? "-" : "";
  text += decimal.digits.front();
  if (decimal.digits.size() > 1) {
    text += '.';
    text.append(decimal.digits, 1);
  }
  text += 'e';
  text += std::to_string(decimal.exponent);
  return text;
}

} // namespace util
