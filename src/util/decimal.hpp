#pragma once

#include <optional>
#include <string>

namespace util {

// A finite double as the fewest significant decimal digits that read back to
// it exactly, and where they stand: the value is
// [-]d.ddd x 10^exponent, with `digits` holding the d's (2.5e-5 gives "25"
// and -5, 100.0 gives "1" and 2, 0.0 gives "0" and 0).
struct ShortestDecimal
{
  bool negative = false; // also set for -0.0
  std::string digits;    // no leading zero (but "0" for zero), no trailing zeros
  int exponent = 0;      // the power of ten of the first digit

  bool operator==(const ShortestDecimal&) const = default;
};

// The shortest decimal of `value`, or nothing for a NaN or an infinity, which
// have none.
std::optional<ShortestDecimal> shortest_decimal(double value);

// `decimal` in plain notation with at least one digit on each side of the
// point, padding with zeros where the digits end before the units place or
// begin after it: "123.456", "100.0", "-0.0", "0.000025",
// "10000000000000000.0".
std::string plain_notation(const ShortestDecimal& decimal);

// `decimal` in exponent notation: the first digit, the others after a point
// if there are any, "e" and the exponent with no "+" and no leading zeros:
// "1e16", "-2.5e-5", "1.5e300".
std::string exponent_notation(const ShortestDecimal& decimal);

} // namespace util
