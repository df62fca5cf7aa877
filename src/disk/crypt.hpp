#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_runner.hpp"
#include "util/json.hpp"

namespace disk {

// What the volume probe reads from `cryptsetup status`: the text after the
// first "cipher:" and white space (the cipher), and the decimal digits after
// the first "keysize:" and white space. Each is nothing when not found.
struct CryptStatusFields
{
  std::optional<std::string> cipher;
  std::optional<std::string> key_size_digits; // Unicode decimal digits (Nd)
};

// Searches `status` (valid UTF-8) with "cipher:\s*(\S+)" and
// "keysize:\s*(\d+)", where \s is exactly the Unicode White_Space characters,
// \S everything else and \d any Unicode decimal digit.
CryptStatusFields parse_crypt_status(std::string_view status);

// The lines of the crypttab text that name a volume, trimmed: lines split at
// "\n" (a "\r" before it dropped), without empty lines and lines starting
// with "#".
std::vector<std::string> crypttab_lines_filter(std::string_view text);

// The first field of a filtered crypttab line: the text up to its first
// white space.
std::string crypttab_entry_name(std::string_view line);

// The crypt entry of volume `name`: {"device_name", "status", "benchmark"},
// with the untrimmed outputs of `cryptsetup status` and of the last line of
// `cryptsetup benchmark` for its cipher and key size. Nothing when a command
// cannot be run, the status has no cipher or key size, or the key size is no
// unsigned 32-bit number.
std::optional<util::JsonValue> crypt_entry_info(std::string_view name, const platform::CommandRunner& run);

// The crypt entries of every volume named in the crypttab text, in file
// order (a volume listed twice gives two entries); possibly empty.
std::vector<util::JsonValue> collect_crypt_entries(std::string_view crypttab_text, const platform::CommandRunner& run);

} // namespace disk
