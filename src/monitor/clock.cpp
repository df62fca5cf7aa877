#include "monitor/clock.hpp"

#include <cerrno>
#include <limits>

namespace monitor {

namespace {

constexpr std::uint64_t k_nanos_per_sec = 1'000'000'000;

} // namespace

timespec monotonic_now()
{
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

timespec add_nanos(timespec t, std::uint64_t nanos)
{
  // The monotonic clock counts from boot, so even the largest interval
  // (about 584 years) keeps the seconds far inside their range.
  t.tv_sec += static_cast<time_t>(nanos / k_nanos_per_sec);
  t.tv_nsec += static_cast<long>(nanos % k_nanos_per_sec);
  if (t.tv_nsec >= static_cast<long>(k_nanos_per_sec)) {
    t.tv_nsec -= static_cast<long>(k_nanos_per_sec);
    ++t.tv_sec;
  }
  return t;
}

std::uint64_t nanos_between(timespec from, timespec to)
{
  const std::int64_t secs = static_cast<std::int64_t>(to.tv_sec) - static_cast<std::int64_t>(from.tv_sec);
  const std::int64_t nanos = secs * static_cast<std::int64_t>(k_nanos_per_sec) + (to.tv_nsec - from.tv_nsec);
  return nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
}

std::uint64_t millis_to_nanos(std::uint64_t millis)
{
  std::uint64_t nanos = 0;
  if (__builtin_mul_overflow(millis, std::uint64_t{1'000'000}, &nanos)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return nanos;
}

void sleep_until(timespec deadline)
{
  // An absolute deadline makes resuming after a signal trivial: the same
  // call simply continues to the same instant.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

} // namespace monitor
