// Placeholder implementations; replaced by the version parser.
#include "util/semver.hpp"

namespace util {

std::optional<SemVer> parse_semver(std::string_view) { return std::nullopt; }
std::strong_ordering compare(const SemVer&, const SemVer&) { return std::strong_ordering::equal; }

} // namespace util
