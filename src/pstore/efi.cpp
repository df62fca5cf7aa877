#include "pstore/efi.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "util/fs.hpp"
#include "util/text.hpp"
#include "util/time.hpp"

namespace pstore {

namespace {

// The kernel changed the EFI back end's name from "efi" to "efi_pstore", so
// each record kind comes with both prefixes.
constexpr std::array<std::string_view, 6> k_efi_prefixes = {
  "dmesg-efi-",
  "dmesg-efi_pstore-",
  "vellkor_rescue-efi-",
  "vellkor_rescue-efi_pstore-",
  "vellkor_s3oops-efi-",
  "vellkor_s3oops-efi_pstore-",
};

// The suffix the kernel gives a compressed record it could not inflate.
constexpr std::string_view k_compressed_suffix = ".enc.z";

// The record id ends with a 5-byte part that is not part of the time stamp.
constexpr std::size_t k_id_suffix_len = 5;
constexpr std::size_t k_min_id_len = 6;
constexpr std::size_t k_min_name_len = 6;

// The last second of the year 262143 UTC, where the local-time form ends.
constexpr std::int64_t k_max_header_secs = 8210298412799;

} // namespace

std::optional<EfiRecordTarget> parse_efi_record_name(std::string_view name)
{
  // A record the kernel could not inflate is saved as it is, not as text.
  if (name.size() < k_min_name_len || is_compressed_record(name)) {
    return std::nullopt;
  }
  const auto prefix = std::find_if(k_efi_prefixes.begin(), k_efi_prefixes.end(),
                                   [&](std::string_view p) { return name.starts_with(p); });
  if (prefix == k_efi_prefixes.end()) {
    return std::nullopt;
  }
  const std::string_view id = name.substr(prefix->size());
  if (id.size() < k_min_id_len) {
    return std::nullopt;
  }
  const std::string_view ts = id.substr(0, id.size() - k_id_suffix_len);
  // The name is valid UTF-8, so its cut is valid exactly when it falls on a
  // character boundary; a cut through a character would put a broken
  // sequence into the header line.
  if (!util::is_valid_utf8(ts)) {
    return std::nullopt;
  }
  return EfiRecordTarget{std::string(name.substr(0, name.find('-'))), std::string(ts)};
}

std::string pstore_header(std::string_view ts)
{
  const auto secs = util::parse_i64(ts);
  if (secs && *secs >= 1 && *secs <= k_max_header_secs) {
    // A zone east of UTC can push the last seconds past the calendar's end;
    // those records get the plain header.
    if (auto local = util::local_datetime(*secs)) {
      return fmt::format("pstore dump at {} ({})\n", ts, *local);
    }
  }
  return fmt::format("pstore dump at {}\n", ts);
}

std::expected<void, util::IoError> append_pstore_record(const std::string& out_dir, std::string_view type,
                                                        std::string_view ts, std::string_view data)
{
  // One write per record: records never interleave, and a failure cuts
  // only the tail of this record.
  return util::append_file(util::join_path(out_dir, type), pstore_header(ts) + terminated_record_data(data));
}

std::expected<ReadRecords, util::IoError> read_pstore_records(const std::string& source)
{
  auto entries = util::list_dir(source);
  if (!entries) {
    return std::unexpected(entries.error());
  }
  if (entries->item_error) {
    return std::unexpected(*entries->item_error);
  }
  ReadRecords read;
  for (const auto& entry : entries->entries) {
    if (entry.type != DT_REG || !util::is_valid_utf8(entry.name)) {
      continue;
    }
    // One corrupt firmware variable must not cost the crash's other records.
    auto data = util::read_file(util::join_path(source, entry.name));
    if (!data) {
      if (!read.first_error) {
        read.first_error = data.error();
      }
      continue;
    }
    read.records.push_back(PstoreRecord{entry.name, std::move(*data)});
  }
  return read;
}

bool is_compressed_record(std::string_view name)
{
  return name.ends_with(k_compressed_suffix);
}

std::expected<void, CollectError> collect_efi_pstore(const std::string& out_dir, const std::string& source)
{
  if (auto r = util::create_dir_all(out_dir); !r) {
    return util::writing_failed(r.error());
  }
  auto read = read_pstore_records(source);
  if (!read) {
    return util::reading_failed(read.error());
  }
  util::CopyFailures failures;
  if (read->first_error) {
    failures.add(util::CopyError{*read->first_error, false});
  }
  auto& records = read->records;
  std::sort(records.begin(), records.end(),
            [](const PstoreRecord& a, const PstoreRecord& b) { return a.name < b.name; });
  // Greatest name first: record ids begin with the time stamp, so the newest
  // record of a type leads its file.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    std::expected<void, util::IoError> written;
    if (is_compressed_record(it->name)) {
      // The kernel could not inflate it, but its bytes still can be, offline;
      // the cleaning would otherwise delete them from the firmware for good.
      written = util::write_file(util::join_path(out_dir, it->name), it->data);
    } else if (auto target = parse_efi_record_name(it->name)) {
      written = append_pstore_record(out_dir, target->type, target->ts, it->data);
    }
    // A record that cannot be written is left out and the others still
    // are; the failure is still reported, so the store is not cleaned.
    if (!written) {
      failures.add(util::CopyError{written.error(), true});
    }
  }
  return failures.result();
}

} // namespace pstore
