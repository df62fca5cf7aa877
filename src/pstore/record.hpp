#pragma once

#include <string>
#include <string_view>

namespace pstore {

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
