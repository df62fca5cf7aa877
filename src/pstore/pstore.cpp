#include "pstore/pstore.hpp"

#include "pstore/efi.hpp"
#include "pstore/ramoops.hpp"

namespace pstore {

std::optional<Backend> parse_backend(std::string_view name)
{
  if (name == "efi" || name == "efi-pstore") {
    return Backend::Efi;
  }
  if (name == "ramoops") {
    return Backend::Ramoops;
  }
  return std::nullopt;
}

std::expected<void, CollectError> collect_pstore(const std::string& entry, const std::string& source,
                                                 std::string_view backend)
{
  const std::string out_dir = util::join_path(entry, "pstore");
  // Made before the back end is checked, so that an unsupported back end
  // still leaves the entry with its (empty) pstore directory.
  if (!util::stat_path(out_dir)) {
    if (auto r = util::create_dir_all(out_dir); !r) {
      return saving_failed(r.error());
    }
  }
  // No back end will ever read these records, so they are cleared as usual
  // rather than kept until the store is full.
  const auto chosen = parse_backend(backend);
  if (!chosen) {
    return reading_failed(util::IoError::custom(util::IoErrorKind::Other, "unsupported pstore backend"));
  }
  if (*chosen == Backend::Ramoops) {
    return collect_ramoops_pstore(out_dir, source);
  }
  return collect_efi_pstore(out_dir, source);
}

} // namespace pstore
