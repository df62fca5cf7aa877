#include "pstore/clean.hpp"

#include "util/output.hpp"

namespace pstore {

std::expected<void, util::IoError> clean_pstore_records(const std::string& pstore_dir,
                                                        const std::vector<util::DirEntry>& listing)
{
  for (const auto& entry : listing) {
    const std::string path = util::join_path(pstore_dir, entry.name);
    // Subdirectories are not records; a pstore file system shows none, but
    // a directory mounted or linked there must not be emptied.
    if (util::is_directory(path)) {
      continue;
    }
    if (auto r = util::remove_file(path); !r) {
      return r;
    }
  }
  return {};
}

void clean_pstore(const std::string& pstore_dir)
{
  auto listing = util::list_dir(pstore_dir);
  if (!listing) {
    return;
  }
  if (clean_pstore_records(pstore_dir, listing->entries)) {
    util::println("cleaned pstore");
  }
}

} // namespace pstore
