#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace config {

// Bytes [start, end) of a document.
struct ByteRange
{
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const ByteRange&) const = default;
};

// Why a document did not give a configuration: a TOML syntax error (empty
// `keys`) or a value that does not fit the record.
struct ConfigError
{
  std::string message;
  std::vector<std::string> keys;  // from the top-level table down to the value at fault
  std::optional<ByteRange> range; // the text at fault, when known
  std::string document;           // the whole document the error refers to

  bool operator==(const ConfigError&) const = default;
};

// A multi-line description of `error` for the fatal message of a drop-in
// file: the message, the key path, the byte range with its line and column,
// and the document with line numbers and the text at fault marked.
std::string describe_config_error(const ConfigError& error);

} // namespace config
