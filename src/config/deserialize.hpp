#pragma once

#include <expected>
#include <string_view>

#include <toml++/toml.h>

#include "config/config.hpp"
#include "config/config_error.hpp"
#include "config/convert.hpp"

namespace config {

// Builds a Config from a document's top-level table. Keys are taken in
// document order and the first value that does not fit ends the build with
// its error; absent keys take the built-in values.
BuildResult<Config> deserialize_config(const toml::table& table);

// Parses `text` as TOML and builds a Config from it. The error holds the
// parser's message (empty key path) for a syntax error or text that is not
// UTF-8, or the builder's message, key path and byte range; it always holds
// `text`, decoded with U+FFFD when it is not valid UTF-8.
std::expected<Config, ConfigError> toml_from_str_config(std::string_view text);

} // namespace config
