#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/io_error.hpp"

namespace pstore {

// Copies the crash records of `source` into "<entry>/pstore" in the layout of
// `backend` ("efi", "efi-pstore" or "ramoops"). Any other back end is the
// error "unsupported pstore backend" (the directory is still created).
std::expected<void, util::IoError> collect_pstore(const std::string& entry, const std::string& source,
                                                  std::string_view backend);

// Removes every record of `pstore_dir` (subdirectories stay) and prints
// "cleaned pstore" when that succeeded. A directory that cannot be listed,
// or a removal that fails, prints nothing.
void clear_pstore(const std::string& pstore_dir);

} // namespace pstore
