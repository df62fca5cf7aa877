/*
 * Checks millis_to_nanos at zero, an ordinary value and on both sides of the 64-bit overflow
 * boundary.
 */
#include "monitor/clock.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace monitor {
namespace {

TEST(MillisToNanos, Saturates)
{
  EXPECT_EQ(millis_to_nanos(0), 0U);
  EXPECT_EQ(millis_to_nanos(100), 100'000'000U);
  EXPECT_EQ(millis_to_nanos(18446744073709ULL), 18446744073709000000ULL);
  // One millisecond more than the case above exceeds 18446744073709551615 nanoseconds, so the
  // result saturates.
  EXPECT_EQ(millis_to_nanos(18446744073710ULL), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(millis_to_nanos(std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::uint64_t>::max());
}

} // namespace
} // namespace monitor
