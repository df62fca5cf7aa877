/*
 * Ends record data with a line feed before it is written out.
 */
#include "pstore/record.hpp"

namespace pstore {

std::string terminated_record_data(std::string_view data)
{
  std::string out(data);
  if (out.empty() || out.back() != '\n') {
    out += '\n';
  }
  return out;
}

} // namespace pstore
