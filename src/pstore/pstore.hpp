#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "pstore/record.hpp"
#include "util/io_error.hpp"

namespace pstore {

enum class Backend {
  Efi,
  Ramoops,
};

// The back end named by the configuration: "efi" and "efi-pstore" are the
// EFI back end, "ramoops" is ramoops (exact, case-sensitive); nothing for
// any other name.
std::optional<Backend> parse_backend(std::string_view name);

// Copies the crash records of `source` into "<entry>/pstore" in the layout of
// `backend` ("efi", "efi-pstore" or "ramoops"). Any other back end is the
// error "unsupported pstore backend" (the directory is still created), which
// is no saving failure. A "<entry>/pstore" that cannot be created is a saving
// failure. Other errors are those of the back end's collection.
std::expected<void, CollectError> collect_pstore(const std::string& entry, const std::string& source,
                                                 std::string_view backend);

} // namespace pstore
