#include "config/float_text.hpp"

#include <cmath>
#include <string>

#include "util/decimal.hpp"

namespace config {

namespace {

// The dump writes the exponent form for magnitudes of 1e16 and more or below
// 1e-4, that is for the exponents of the shortest form outside -4 to 15.
constexpr int k_min_plain_exponent = -4;
constexpr int k_max_plain_exponent = 15;

// Non-finite values read the same in both renderings.
std::string non_finite_text(double value)
{
  if (std::isnan(value)) {
    return "NaN";
  }
  return value < 0 ? "-inf" : "inf";
}

} // namespace

std::string plain_float_text(double value)
{
  const auto decimal = util::shortest_decimal(value);
  if (!decimal) {
    return non_finite_text(value);
  }
  return util::plain_notation(*decimal);
}

std::string debug_float_text(double value)
{
  const auto decimal = util::shortest_decimal(value);
  if (!decimal) {
    return non_finite_text(value);
  }
  // Zero's exponent is 0, so it stays plain.
  if (decimal->exponent < k_min_plain_exponent || decimal->exponent > k_max_plain_exponent) {
    return util::exponent_notation(*decimal);
  }
  return util::plain_notation(*decimal);
}

} // namespace config
