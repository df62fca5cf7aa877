#pragma once

#include <expected>
#include <string>
#include <vector>

#include "util/fs.hpp"
#include "util/io_error.hpp"

namespace pstore {

// Removes every entry of `listing` (taken of `pstore_dir`) that is not a
// directory, following links for that test; a link is removed itself. The
// first failed removal ends the walk and is the error; later entries stay.
std::expected<void, util::IoError> clean_pstore_records(const std::string& pstore_dir,
                                                        const std::vector<util::DirEntry>& listing);

// Removes every record of `pstore_dir` (subdirectories stay) and prints
// "cleaned pstore" when that succeeded. A directory that cannot be listed,
// or a removal that fails, prints nothing.
void clean_pstore(const std::string& pstore_dir);

} // namespace pstore
