#include "pstore/ramoops.hpp"

#include "pstore/record.hpp"
#include "util/fs.hpp"

namespace pstore {

std::expected<void, CollectError> collect_ramoops_pstore(const std::string& out_dir, const std::string& source)
{
  if (auto r = util::create_dir_all(out_dir); !r) {
    return util::writing_failed(r.error());
  }
  const std::string output = util::join_path(out_dir, k_ramoops_file);
  // Created before the source is read, so a collection that got this far
  // always leaves the file, if only empty.
  if (auto r = util::write_file(output, ""); !r) {
    return util::writing_failed(r.error());
  }
  auto entries = util::list_dir(source);
  if (!entries) {
    return util::reading_failed(entries.error());
  }
  for (const auto& entry : entries->entries) {
    if (entry.type != DT_REG) {
      continue;
    }
    auto data = util::read_file(util::join_path(source, entry.name));
    if (!data) {
      return util::reading_failed(data.error());
    }
    if (auto r = util::append_file(output, terminated_record_data(*data)); !r) {
      return util::writing_failed(r.error());
    }
  }
  // The records read before a failing listing are kept; the failure ends
  // the collection like any other.
  if (entries->item_error) {
    return util::reading_failed(*entries->item_error);
  }
  return {};
}

} // namespace pstore
