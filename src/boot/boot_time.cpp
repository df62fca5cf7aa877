// Placeholder implementations; replaced by the boot-time reader.
#include "boot/boot_time.hpp"

#include <stdexcept>

namespace boot {

std::uint64_t parse_boot_time_secs(std::string_view) { throw std::logic_error("not implemented"); }
std::uint64_t read_boot_time_secs(const platform::SystemPaths&) { throw std::logic_error("not implemented"); }
std::string boot_time_string(const platform::SystemPaths&) { throw std::logic_error("not implemented"); }

} // namespace boot
