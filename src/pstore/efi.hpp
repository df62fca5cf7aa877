#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pstore/record.hpp"
#include "util/io_error.hpp"

namespace pstore {

// Where the record of one EFI record name goes.
struct EfiRecordTarget
{
  std::string type; // the output file: the name up to its first "-"
  std::string ts;   // the record id without its last 5 bytes
};

// Returns the output file and time-stamp text of an EFI record name, or
// nothing when the record is not collected: a name shorter than 6 bytes, one
// ending with ".enc.z", one without a known prefix (dmesg, vellkor_rescue,
// vellkor_s3oops, each with "-efi-" or "-efi_pstore-"), a record id shorter
// than 6 bytes, or a cut that falls inside a multi-byte UTF-8 character.
std::optional<EfiRecordTarget> parse_efi_record_name(std::string_view name);

// Returns the header line that precedes a record: "pstore dump at <ts>\n",
// with " (<local time>)" before the line feed when `ts` is a decimal integer
// from 1 to 8210298412799 (the last second the local-time form can show).
std::string pstore_header(std::string_view ts);

// Appends one record (header, data, and a line feed unless the data ends
// with one) to the file `type` in `out_dir`, creating the file when missing.
// An error means the file could not be opened or written; a failed write
// leaves in the file what reached it.
std::expected<void, util::IoError> append_pstore_record(const std::string& out_dir, std::string_view type,
                                                        std::string_view ts, std::string_view data);

// Returns every regular file of `source` whose name is valid UTF-8, in
// listing order. Symbolic links and subdirectories are left out. An error
// means the directory could not be listed or a record could not be read.
std::expected<std::vector<PstoreRecord>, util::IoError> read_pstore_records(const std::string& source);

// Writes the records of `source` into one file per record type in
// `out_dir`, created with its parents, from the greatest record name down.
// An error means `out_dir` could not be created (a saving failure) or the
// records could not be read (a reading failure); nothing is written then.
// A record that cannot be appended is skipped and the others are still
// written; the first such failure is then the (saving) error.
std::expected<void, CollectError> collect_efi_pstore(const std::string& out_dir, const std::string& source);

} // namespace pstore
