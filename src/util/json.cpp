// Placeholder implementations; replaced by the real JSON writer.
#include "util/json.hpp"

#include <stdexcept>

namespace util {

std::string json_compact(const JsonValue& value) { return value.dump(); }
std::string json_pretty(const JsonValue& value) { return value.dump(2); }
std::string json_double(double) { throw std::logic_error("not implemented"); }
std::string json_string(std::string_view) { throw std::logic_error("not implemented"); }

} // namespace util
