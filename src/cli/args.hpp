#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// The parsed command line.
struct Args
{
  std::string config_path;            // the last -c, or the default path
  std::optional<std::string> test_dir; // the last -t
  bool disk_check = false;            // -d
  bool monitor_only = false;          // -T
  bool debug = false;                 // -D
};

// What parsing decided: run with these arguments, or print the usage and end.
struct ParseResult
{
  Args args;
  bool show_usage = false;
};

// Parses the process arguments, the program name first. A malformed command
// line is a fatal error ("unknown argument <arg>", "expected a file", or an
// argument that is not valid UTF-8, the program name included). The walk
// skips the program name; "-h" stops it and asks for the usage.
ParseResult parse_args(std::span<const std::string_view> arguments);

// The thirteen-line usage text, each line ending in a newline.
std::string usage_text();

} // namespace cli
