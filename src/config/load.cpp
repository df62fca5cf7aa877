// Placeholder implementations; replaced by the real configuration loader.
#include "config/load.hpp"

#include <stdexcept>

namespace config {

Config load(std::string_view) { return Config{}; }
std::string debug_format(const Config&) { throw std::logic_error("not implemented"); }

} // namespace config
