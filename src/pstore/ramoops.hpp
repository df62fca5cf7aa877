#pragma once

#include <expected>
#include <string>

#include "pstore/record.hpp"

namespace pstore {

// Creates `out_dir` with its parents and writes every regular file of
// `source`, in listing order and whatever its name, one after another into a
// fresh "dmesg.txt" there. A record that cannot be read is left out and the
// others are still written. An error means a step failed (the first one):
// creating `out_dir` or "dmesg.txt" or writing a record is a saving failure
// and ends the copy, listing `source` or reading a record a reading failure.
// "dmesg.txt" then holds the records written (it is empty when `source`
// could not be listed).
std::expected<void, CollectError> collect_ramoops_pstore(const std::string& out_dir, const std::string& source);

} // namespace pstore
