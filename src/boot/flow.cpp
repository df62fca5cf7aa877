/*
 * Boot-event mode entry point, which only reports through util::fatal that the mode is
 * unavailable.
 */
#include "boot/flow.hpp"

#include "util/output.hpp"

namespace boot {

void run_boot_event(const FlowInputs&)
{
  util::fatal("the boot-event mode is not available yet");
}

} // namespace boot
