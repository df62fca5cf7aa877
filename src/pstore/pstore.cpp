#include "pstore/pstore.hpp"

#include <dirent.h>

#include "platform/log_entry.hpp"
#include "pstore/efi.hpp"
#include "pstore/ramoops.hpp"
#include "util/fs.hpp"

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

namespace {

// Flushes every regular file of `out_dir`, then the directory itself.
std::expected<void, util::IoError> sync_saved_records(const std::string& out_dir)
{
  auto listing = util::list_dir(out_dir);
  if (!listing) {
    return std::unexpected(listing.error());
  }
  if (listing->item_error) {
    return std::unexpected(*listing->item_error);
  }
  for (const auto& entry : listing->entries) {
    if (entry.type != DT_REG) {
      continue;
    }
    if (auto r = util::sync_path(util::join_path(out_dir, entry.name)); !r) {
      return r;
    }
  }
  return util::sync_path(out_dir);
}

} // namespace

std::expected<void, CollectError> collect_pstore(const std::string& entry, const std::string& source,
                                                 std::string_view backend)
{
  const std::string out_dir = util::join_path(entry, platform::k_entry_pstore_dir);
  // Made before the back end is checked, so that an unsupported back end
  // still leaves the entry with its (empty) pstore directory.
  if (!util::stat_path(out_dir)) {
    if (auto r = util::create_dir_all(out_dir); !r) {
      return util::writing_failed(r.error());
    }
  }
  // No back end will ever read these records, so they are cleaned as usual
  // rather than kept until the store is full.
  const auto chosen = parse_backend(backend);
  if (!chosen) {
    return util::reading_failed(util::IoError::custom(util::IoErrorKind::Other, "unsupported pstore backend"));
  }
  auto collected =
    *chosen == Backend::Ramoops ? collect_ramoops_pstore(out_dir, source) : collect_efi_pstore(out_dir, source);
  if (!collected && collected.error().while_writing) {
    return collected;
  }
  // The store is cleaned after this: what was saved must be on disk first.
  if (auto synced = sync_saved_records(out_dir); !synced) {
    return util::writing_failed(synced.error());
  }
  return collected;
}

} // namespace pstore
