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
// nothing when the record is not written as text: a name shorter than 6
// bytes, one ending with ".enc.z" (saved as it is), one without a known
// prefix (dmesg, vellkor_rescue, vellkor_s3oops, each with "-efi-" or
// "-efi_pstore-"), a record id shorter than 6 bytes, or a cut that falls
// inside a multi-byte UTF-8 character.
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

// The records read from a pstore directory.
struct ReadRecords
{
  std::vector<PstoreRecord> records;
  // The first record that could not be opened or read; it is left out and
  // the others are still read.
  std::optional<util::IoError> first_error;
};

// Returns every regular file of `source` whose name is valid UTF-8, in
// listing order. Symbolic links and subdirectories are left out, and so is a
// record that cannot be read (the first such failure is kept). An error
// means the directory could not be listed.
std::expected<ReadRecords, util::IoError> read_pstore_records(const std::string& source);

// Whether `name` is a compressed record the kernel could not inflate: its
// name ends with ".enc.z".
bool is_compressed_record(std::string_view name);

// Writes the records of `source` into one file per record type in
// `out_dir`, created with its parents, from the greatest record name down; a
// compressed record the kernel could not inflate is copied byte for byte
// under its own name instead. An error means `out_dir` could not be created
// or a record not written (saving failures), or the directory could not be
// listed or a record not read (reading failures). A record that cannot be
// read or written is left out and the others are still written; the first
// failure is then the error, a saving one when any record was not written.
// Nothing is written when the directory cannot be listed.
std::expected<void, CollectError> collect_efi_pstore(const std::string& out_dir, const std::string& source);

} // namespace pstore
