/*
 * Checks shortest_decimal on zeros, whole numbers, fractions and the extremes of double, comparing
 * the digits, the exponent and both notations built from them, and checks that NaN and the
 * infinities have no decimal.
 */
#include "util/decimal.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

TEST(ShortestDecimal, DigitsExponentAndBothNotations)
{
  struct Case
  {
    const char* name;
    double input;
    util::ShortestDecimal expected;
    std::string plain;
    std::string exponent_form;
  };
  // 0.1 gives the single digit "1", the shortest text that reads back, not its exact binary value;
  // 0.30000000000000004 needs all seventeen digits.
  const Case cases[] = {
    {"zero", 0.0, {false, "0", 0}, "0.0", "0e0"},
    {"negative zero", -0.0, {true, "0", 0}, "-0.0", "-0e0"},
    {"one", 1.0, {false, "1", 0}, "1.0", "1e0"},
    {"whole with zeros", 100.0, {false, "1", 2}, "100.0", "1e2"},
    {"point inside the digits", 123.456, {false, "123456", 2}, "123.456", "1.23456e2"},
    {"negative fraction", -0.5, {true, "5", -1}, "-0.5", "-5e-1"},
    {"zeros after the point", 2.5e-5, {false, "25", -5}, "0.000025", "2.5e-5"},
    {"shortest, not exact", 0.1, {false, "1", -1}, "0.1", "1e-1"},
    {"seventeen digits", 0.30000000000000004, {false, "30000000000000004", -1}, "0.30000000000000004",
     "3.0000000000000004e-1"},
    {"large", 1e16, {false, "1", 16}, "10000000000000000.0", "1e16"},
    {"huge", -1.5e300, {true, "15", 300}, "-15" + std::string(299, '0') + ".0", "-1.5e300"},
    {"largest double", std::numeric_limits<double>::max(), {false, "17976931348623157", 308},
     "17976931348623157" + std::string(292, '0') + ".0", "1.7976931348623157e308"},
    {"smallest subnormal", std::numeric_limits<double>::denorm_min(), {false, "5", -324},
     "0." + std::string(323, '0') + "5", "5e-324"},
  };
  // Exponent 308 puts 309 digits before the point, 17 of them significant, and exponent -324 puts
  // 323 zeros after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decimal = util::shortest_decimal(c.input);
    ASSERT_TRUE(decimal.has_value());
    EXPECT_EQ(*decimal, c.expected);
    EXPECT_EQ(util::plain_notation(*decimal), c.plain);
    EXPECT_EQ(util::exponent_notation(*decimal), c.exponent_form);
  }
}

TEST(ShortestDecimal, NoneForNaNAndInfinities)
{
  for (double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(util::shortest_decimal(value).has_value()) << value;
  }
}
