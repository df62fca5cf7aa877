#include "pstore/ramoops.hpp"

#include "platform/log_entry.hpp"
#include "pstore/record.hpp"
#include "util/fs.hpp"

namespace pstore {

std::expected<void, CollectError> collect_ramoops_pstore(const std::string& out_dir, const std::string& source)
{
  if (auto r = util::create_dir_all(out_dir); !r) {
    return util::writing_failed(r.error());
  }
  const std::string output = util::join_path(out_dir, platform::k_entry_ramoops_file);
  // Created before the source is read, so a collection that got this far
  // always leaves the file, if only empty.
  if (auto r = util::write_file(output, ""); !r) {
    return util::writing_failed(r.error());
  }
  auto entries = util::list_dir(source);
  if (!entries) {
    return util::reading_failed(entries.error());
  }
  util::CopyFailures failures;
  for (const auto& entry : entries->entries) {
    if (entry.type != DT_REG) {
      continue;
    }
    // A record that cannot be read is left out; the others are still saved.
    auto data = util::read_file(util::join_path(source, entry.name));
    if (!data) {
      failures.add(util::CopyError{data.error(), false});
      continue;
    }
    if (auto r = util::append_file(output, terminated_record_data(*data)); !r) {
      failures.add(util::CopyError{r.error(), true});
      return failures.result();
    }
  }
  // The records read before a failing listing are kept; the failure ends
  // the collection like any other.
  if (entries->item_error) {
    failures.add(util::CopyError{*entries->item_error, false});
  }
  return failures.result();
}

} // namespace pstore
