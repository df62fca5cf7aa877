#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "config/config.hpp"
#include "monitor/sample.hpp"

namespace monitor {

// Pressure flags: 1 for memory, 2 for processor, added up.
inline constexpr std::int32_t k_memory_pressure = 1;
inline constexpr std::int32_t k_cpu_pressure = 2;

// The pressure flag of `sample`: memory pressure when `mem_usage` is
// strictly greater than `memory_threshold`, processor pressure when
// `cpu_usage` is strictly greater than `cpu_total_threshold`. A NaN on
// either side of a comparison never exceeds.
std::int32_t pressure_flag(const Sample& sample, const config::MonitorConfig& config);

// The consecutive count after a compared pass: 0 without pressure, the
// count plus one (wrapping in two's complement) when the pressure is of the
// same kind as on the previous compared pass, else 1.
std::int32_t next_consecutive_count(std::int32_t count, std::int32_t flag, std::int32_t previous_flag);

// Whether a pass with consecutive count `count` writes a record. Each step
// counts as the signed 32-bit number with the same bits (4294967295 is -1).
// A record is written when some step equals the count, or, for a positive
// count that equals none, when it is a multiple of the last step. Never with
// no steps; a last step of 0 has no multiples.
bool is_logging_step(std::int32_t count, std::span<const std::uint32_t> steps);

// What the loop carries from one pass to the next.
struct LoopState
{
  std::optional<Sample> previous; // the last successful sample
  std::int32_t previous_flag = 0; // the flag of the last compared pass
  std::int32_t count = 0;         // consecutive passes with the same pressure
};

// The outcome of one successful sample.
struct PassStep
{
  LoopState state;         // the state for the next pass
  bool first = false;      // the first successful sample: nothing compared
  bool record = false;     // write a pressure record for this sample
  std::int32_t flag = 0;   // the pressure flag (0 for the first sample)
};

// Advances `state` by `sample`. The first successful sample only becomes the
// previous one; every later one is classified, counted and checked against
// the logging steps.
PassStep step_pass(LoopState state, const Sample& sample, const config::MonitorConfig& config);

} // namespace monitor
