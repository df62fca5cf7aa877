#pragma once

#include <time.h>

#include <cstdint>

namespace monitor {

// The monotonic clock (CLOCK_MONOTONIC) now.
timespec monotonic_now();

// `t` plus `nanos` nanoseconds.
timespec add_nanos(timespec t, std::uint64_t nanos);

// Whole nanoseconds from `from` to `to`; 0 when `to` is not later.
std::uint64_t nanos_between(timespec from, timespec to);

// `millis` milliseconds in nanoseconds, saturating at the largest unsigned
// 64-bit value instead of wrapping.
std::uint64_t millis_to_nanos(std::uint64_t millis);

// Sleeps until the monotonic clock reaches `deadline`; returns at once when
// it has passed. A signal that interrupts the sleep does not shorten it.
void sleep_until(timespec deadline);

} // namespace monitor
