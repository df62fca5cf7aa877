/*
 * Checks both float renderings against a table of values. The table covers the dump's exponent
 * thresholds, signed zero, non-finite values and a very long plain form. A second test checks that
 * extreme doubles read back exactly through std::from_chars.
 */
#include "config/float_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

struct FloatCase
{
  const char* name;
  double value;
  std::string plain; // error messages
  std::string debug; // -D dump
};

const double k_inf = std::numeric_limits<double>::infinity();

// 9999999999999998.0 is the largest double below 1e16, since doubles there are spaced by 2, and it
// stays plain in the dump. 1e-4 itself is still plain, because only smaller magnitudes switch to
// exponent form.
const FloatCase k_float_cases[] = {
  {"integral", 80.0, "80.0", "80.0"},
  {"fraction", 85.5, "85.5", "85.5"},
  {"negative", -3.25, "-3.25", "-3.25"},
  {"shortest digits", 0.1, "0.1", "0.1"},
  {"zero", 0.0, "0.0", "0.0"},
  {"negative zero", -0.0, "-0.0", "-0.0"},
  {"exponent threshold large", 1e16, "10000000000000000.0", "1e16"},
  {"just below large threshold", 9999999999999998.0, "9999999999999998.0", "9999999999999998.0"},
  {"small", 2.5e-5, "0.000025", "2.5e-5"},
  {"exponent threshold small", 1e-4, "0.0001", "0.0001"},
  {"negative small", -2.5e-5, "-0.000025", "-2.5e-5"},
  {"huge", 1.5e300, "15" + std::string(299, '0') + ".0", "1.5e300"},
  {"nan", std::nan(""), "NaN", "NaN"},
  {"inf", k_inf, "inf", "inf"},
  {"negative inf", -k_inf, "-inf", "-inf"},
};

double read_back(const std::string& text)
{
  double value = 0;
  // A failed parse leaves the value at 0, which none of the checked extremes equals, so the
  // comparison fails.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

} // namespace

TEST(FloatText, PlainAndDebugRenderings)
{
  for (const auto& c : k_float_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(config::plain_float_text(c.value), c.plain);
    EXPECT_EQ(config::debug_float_text(c.value), c.debug);
  }
}

TEST(FloatText, ExtremesReadBack)
{
  // The longest renderings still round-trip exactly.
  for (double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                       -std::numeric_limits<double>::min()}) {
    EXPECT_EQ(read_back(config::plain_float_text(value)), value);
    EXPECT_EQ(read_back(config::debug_float_text(value)), value);
  }
  // The smallest subnormal's shortest digits are 5 with exponent -324, far below the plain range,
  // so the dump writes it in exponent form.
  EXPECT_EQ(config::debug_float_text(std::numeric_limits<double>::denorm_min()), "5e-324");
}
