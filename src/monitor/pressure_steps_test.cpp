/*
 * Tests the pressure step functions against tables of cases. It checks which counts log for given
 * steps, the wrapping consecutive count, strict thresholds with NaN, and whole sequences of
 * step_pass calls, each of which feeds its returned state into the next.
 */
#include "monitor/pressure_steps.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace monitor {
namespace {

// The counts from 0 to `up_to`, inclusive, that write a record with `steps`.
std::vector<std::int32_t> logged_counts(const std::vector<std::uint32_t>& steps, std::int32_t up_to)
{
  std::vector<std::int32_t> counts;
  for (std::int32_t count = 0; count <= up_to; ++count) {
    if (is_logging_step(count, steps)) {
      counts.push_back(count);
    }
  }
  return counts;
}

// Only the last step repeats. With {5, 3}, 5 matches once, and 3 matches with its multiples 6, 9
// and 12, while 10 does not log. A last step of 0 adds no multiples.
TEST(IsLoggingStep, StepTable)
{
  struct Case
  {
    const char* name;
    std::vector<std::uint32_t> steps;
    std::int32_t up_to;
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
    {"default steps", config::default_pressure_log_steps(), 250, {1, 3, 5, 10, 30, 120, 240}},
    {"5, 3: only the last step repeats", {5, 3}, 12, {3, 5, 6, 9, 12}},
    {"2", {2}, 9, {2, 4, 6, 8}},
    {"4294967295 is -1, which divides every count", {4294967295U}, 4, {1, 2, 3, 4}},
    {"empty: never", {}, 20, {}},
    {"0 matches only the count 0", {0}, 5, {0}},
    {"last step 0 after others", {2, 0}, 5, {0, 2}},
    {"duplicates and zeros kept", {3, 0, 3}, 7, {0, 3, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logged_counts(c.steps, c.up_to), c.expected);
  }
}

// Negative counts never use multiples. A last step of 2147483648 reads as INT32_MIN, which only
// the count INT32_MIN equals.
TEST(IsLoggingStep, NegativeCountsMatchOnlyEqualSteps)
{
  const std::int32_t min = std::numeric_limits<std::int32_t>::min();
  EXPECT_TRUE(is_logging_step(-1, std::vector<std::uint32_t>{4294967295U}));
  EXPECT_FALSE(is_logging_step(-2, std::vector<std::uint32_t>{4294967295U}));
  EXPECT_TRUE(is_logging_step(min, std::vector<std::uint32_t>{2147483648U}));
  EXPECT_FALSE(is_logging_step(min, std::vector<std::uint32_t>{2}));
  // 2147483648 as the last step is INT32_MIN, of which no positive count is a multiple.
  EXPECT_FALSE(is_logging_step(std::numeric_limits<std::int32_t>::max(), std::vector<std::uint32_t>{2147483648U}));
}

TEST(NextConsecutiveCount, CountsSameKindAndWraps)
{
  EXPECT_EQ(next_consecutive_count(5, 0, 1), 0);
  EXPECT_EQ(next_consecutive_count(5, 1, 1), 6);
  EXPECT_EQ(next_consecutive_count(5, 3, 1), 1);
  EXPECT_EQ(next_consecutive_count(0, 2, 0), 1);
  // INT32_MAX plus one wraps to INT32_MIN instead of overflowing.
  EXPECT_EQ(next_consecutive_count(std::numeric_limits<std::int32_t>::max(), 1, 1),
            std::numeric_limits<std::int32_t>::min());
}

TEST(PressureFlag, StrictlyGreaterAndNanNeverExceeds)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* name;
    double mem_usage;
    double cpu_usage;
    double memory_threshold;
    double cpu_threshold;
    std::int32_t expected;
  };
  const Case cases[] = {
    {"below", 10.0, 10.0, 50.0, 50.0, 0},
    {"equal is not above", 50.0, 50.0, 50.0, 50.0, 0},
    {"memory", 50.5, 10.0, 50.0, 50.0, 1},
    {"processor", 10.0, 90.0, 50.0, 50.0, 2},
    {"both", 90.0, 90.0, 50.0, 50.0, 3},
    {"NaN thresholds", 90.0, 90.0, nan, nan, 0},
    {"NaN usage", nan, nan, 0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    sample.mem_usage = c.mem_usage;
    sample.cpu_usage = c.cpu_usage;
    config::MonitorConfig config;
    config.memory_threshold = c.memory_threshold;
    config.cpu_total_threshold = c.cpu_threshold;
    EXPECT_EQ(pressure_flag(sample, config), c.expected);
  }
}

// The first pass only stores the sample, so pass n has count n - 1. The default steps log counts
// 1, 3, 5, 10, 30, 120 and 240, which fall on passes 2, 4, 6, 11, 31, 121 and 241. After 250
// passes the count is 249.
TEST(StepPass, MemoryPressureOnEveryPass)
{
  config::MonitorConfig config;
  config.memory_threshold = 80.0;
  config.cpu_total_threshold = 80.0;
  config.pressure_log_steps = config::default_pressure_log_steps();
  Sample pressed;
  pressed.mem_usage = 90.0;

  LoopState state;
  std::vector<int> recorded_passes;
  for (int pass = 1; pass <= 250; ++pass) {
    const PassStep step = step_pass(state, pressed, config);
    EXPECT_EQ(step.first, pass == 1);
    if (step.record) {
      recorded_passes.push_back(pass);
      EXPECT_EQ(step.flag, 1);
    }
    state = step.state;
  }
  EXPECT_EQ(recorded_passes, (std::vector<int>{2, 4, 6, 11, 31, 121, 241}));
  EXPECT_EQ(state.count, 249);
}

// The first call only stores, so three memory samples give count 2. A sample under both kinds
// restarts at 1, which step 1 logs. A default sample resets both the count and previous_flag to 0
// and logs nothing.
TEST(StepPass, ChangeOfKindRestartsTheCount)
{
  config::MonitorConfig config;
  config.memory_threshold = 80.0;
  config.cpu_total_threshold = 80.0;
  config.pressure_log_steps = {1, 3};
  Sample memory;
  memory.mem_usage = 90.0;
  Sample both = memory;
  both.cpu_usage = 90.0;

  LoopState state = step_pass({}, memory, config).state;
  state = step_pass(state, memory, config).state;
  state = step_pass(state, memory, config).state;
  ASSERT_EQ(state.count, 2);
  const PassStep changed = step_pass(state, both, config);
  EXPECT_EQ(changed.state.count, 1);
  EXPECT_EQ(changed.flag, 3);
  EXPECT_TRUE(changed.record);

  const PassStep calm = step_pass(changed.state, Sample{}, config);
  EXPECT_EQ(calm.state.count, 0);
  EXPECT_EQ(calm.state.previous_flag, 0);
  EXPECT_FALSE(calm.record);
}

} // namespace
} // namespace monitor
