#include "boot/reporters.hpp"

#include "util/output.hpp"

namespace boot {

void run_reporters(const std::string&, const std::string&)
{
  util::fatal("the reporter runner is not available yet");
}

} // namespace boot
