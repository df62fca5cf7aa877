#pragma once

#include <string_view>

namespace platform {

// The parts of a log entry directory, named once for the code that writes
// them (the pstore collection, the boot-event flow) and the code that reads
// them (the report's event section).

// The directory of the entry that holds the collected crash records.
inline constexpr std::string_view k_entry_pstore_dir = "pstore";

// The file of that directory that receives every ramoops record.
inline constexpr std::string_view k_entry_ramoops_file = "dmesg.txt";

// The entry's report, compact JSON.
inline constexpr std::string_view k_entry_report_file = "log.json";

} // namespace platform
