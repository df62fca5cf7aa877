/*
 * Gives the monitor configuration's default pressure logging steps.
 */
#include "config/config.hpp"

namespace config {

std::vector<std::uint32_t> default_pressure_log_steps()
{
  return {1, 3, 5, 10, 30, 120};
}

} // namespace config
