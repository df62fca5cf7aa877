#pragma once

#include <string>
#include <string_view>

#include "util/fs.hpp"

namespace pstore {

// A collection that failed, and on which side. `while_writing` is true when
// the records could not be saved into the log entry (its pstore directory or
// an output file could not be created, written or synced): the records are
// then not safe to clean. It is false when they could not be read or the
// back end is unknown; cleaning them then keeps the firmware's small store
// from filling up for good.
using CollectError = util::CopyError;

// One crash record of the pstore directory: its file name and whole content.
struct PstoreRecord
{
  std::string name;
  std::string data;
};

// Returns `data` as it is written into an output file: followed by a line
// feed unless it is non-empty and already ends with one, so that the next
// record always starts on a line of its own.
std::string terminated_record_data(std::string_view data);

} // namespace pstore
