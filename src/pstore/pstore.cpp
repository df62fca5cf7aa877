// Placeholder implementations; replaced by the pstore back ends.
#include "pstore/pstore.hpp"

namespace pstore {

std::expected<void, util::IoError> collect_pstore(const std::string&, const std::string&, std::string_view)
{
  return {};
}

void clear_pstore(const std::string&) {}

} // namespace pstore
