#pragma once

#include <expected>
#include <string>

#include "util/io_error.hpp"

namespace pstore {

// The file of `out_dir` that receives every ramoops record.
inline constexpr const char* k_ramoops_file = "dmesg.txt";

// Creates `out_dir` with its parents and writes every regular file of
// `source`, in listing order and whatever its name, one after another into a
// fresh "dmesg.txt" there. An error means a step failed; "dmesg.txt" then
// holds the records written before it (it is empty when `source` could not
// be listed).
std::expected<void, util::IoError> collect_ramoops_pstore(const std::string& out_dir, const std::string& source);

} // namespace pstore
