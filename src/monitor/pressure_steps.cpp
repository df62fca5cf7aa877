/*
 * Turns each successful sample into one step of the monitoring loop. step_pass classifies the
 * sample with pressure_flag, advances the consecutive count with next_consecutive_count, then asks
 * is_logging_step whether that count writes a record. LoopState goes in by value and comes back in
 * PassStep, so the caller must keep step.state for the next call.
 */
#include "monitor/pressure_steps.hpp"

namespace monitor {

std::int32_t pressure_flag(const Sample& sample, const config::MonitorConfig& config)
{
  std::int32_t flag = 0;
  if (sample.mem_usage > config.memory_threshold) {
    flag += k_memory_pressure;
  }
  if (sample.cpu_usage > config.cpu_total_threshold) {
    flag += k_cpu_pressure;
  }
  return flag;
}

std::int32_t next_consecutive_count(std::int32_t count, std::int32_t flag, std::int32_t previous_flag)
{
  if (flag == 0) {
    return 0;
  }
  // A change of kind restarts at 1, for example memory (1) followed by both (3).
  if (flag != previous_flag) {
    return 1;
  }
  // Signed overflow is undefined in C++; unsigned arithmetic wraps.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1U);
}

bool is_logging_step(std::int32_t count, std::span<const std::uint32_t> steps)
{
  if (steps.empty()) {
    return false;
  }
  for (const std::uint32_t step : steps) {
    // Steps are compared bit for bit as signed, so a step of 4294967295 matches a count of -1.
    if (static_cast<std::int32_t>(step) == count) {
      return true;
    }
  }
  // Zero and negative counts match only equal steps, never multiples.
  if (count <= 0) {
    return false;
  }
  const auto last = static_cast<std::int32_t>(steps.back());
  // With count > 0, neither a zero divisor nor INT32_MIN / -1 can occur.
  return last != 0 && count % last == 0;
}

PassStep step_pass(LoopState state, const Sample& sample, const config::MonitorConfig& config)
{
  PassStep step;
  // With nothing to compare, the flag and count stay 0 and no record is written.
  if (!state.previous) {
    state.previous = sample;
    step.state = state;
    step.first = true;
    return step;
  }
  step.flag = pressure_flag(sample, config);
  state.count = next_consecutive_count(state.count, step.flag, state.previous_flag);
  state.previous_flag = step.flag;
  state.previous = sample;
  step.record = is_logging_step(state.count, config.pressure_log_steps);
  step.state = state;
  return step;
}

} // namespace monitor
