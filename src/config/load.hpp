#pragma once

#include <string>
#include <string_view>

#include "config/config.hpp"
#include "util/io_error.hpp"

namespace config {

// Loads the configuration of the run from the main file `path` and the
// drop-in directory beside it ("<path>.d"). A main file that cannot be read
// or parsed gives way to the built-in configuration silently. Each drop-in
// file read prints "Loading config file: <path>"; one that cannot be read or
// parsed is a fatal error. Only `moniter_config` is taken from drop-ins.
Config load(std::string_view path);

// The drop-in directory of the configuration file `path`: its last component
// (invalid UTF-8 replaced by U+FFFD) with ".d" appended, in the same parent
// ("/tmp/x.toml" gives "/tmp/x.toml.d", "cfg/" gives "cfg.d"). A path whose
// last component is no name ("/", or one ending in "..") gets ".d" below it.
std::string drop_in_dir(std::string_view path);

// True when the file name `name` has the extension "toml" exactly: the text
// after its last ".", where a name whose only "." is its first character has
// no extension ("a.toml" and "..toml" count; ".toml" and "a.TOML" do not).
bool has_toml_extension(std::string_view name);

// The description of a read failure in a fatal message: the error's display
// form and its kind ("Permission denied (os error 13), error kind: permission
// denied").
std::string describe_io_error(const util::IoError& error);

} // namespace config
