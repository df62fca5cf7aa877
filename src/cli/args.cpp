/*
 * Turns the process arguments into an Args record that starts from the default configuration path,
 * and supplies the usage text. Every argument is checked as UTF-8 first; the walk then handles
 * single flags and the two options that take the next argument as their value, and anything else
 * is fatal.
 */
#include "cli/args.hpp"

#include <fmt/format.h>

#include "config/config.hpp"
#include "util/fatal.hpp"
#include "util/text.hpp"

namespace cli {

ParseResult parse_args(std::span<const std::string_view> arguments)
{
  ParseResult result;
  result.args.config_path = std::string(config::k_default_config_path);
  // All arguments are checked, the program name included, before any is read. So an invalid byte
  // is fatal even when it comes after -h.
  for (const auto arg : arguments) {
    if (!util::is_valid_utf8(arg)) {
      util::fatal(fmt::format("argument is not valid UTF-8: {}", util::quote_path(arg)));
    }
  }
  // Starting at 1 skips the program name, so a name such as "-d" sets nothing.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view arg = arguments[i];
    if (arg == "-d") {
      result.args.disk_check = true;
    } else if (arg == "-T") {
      result.args.monitor_only = true;
    } else if (arg == "-D") {
      result.args.debug = true;
    } else if (arg == "-c" || arg == "-t") {
      // The next argument is taken as the value whatever it looks like, so "-c -d" sets the path
      // to "-d" and leaves disk_check off. A later -c or -t overwrites an earlier one.
      if (i + 1 >= arguments.size()) {
        util::fatal("expected a file");
      }
      ++i;
      if (arg == "-c") {
        result.args.config_path = std::string(arguments[i]);
      } else {
        result.args.test_dir = std::string(arguments[i]);
      }
    } else if (arg == "-h") {
      // Returns at once, so arguments after -h are never read. An unknown argument before -h is
      // still reached first and is fatal.
      result.show_usage = true;
      return result;
    } else {
      util::fatal(fmt::format("unknown argument {}", arg));
    }
  }
  return result;
}

std::string usage_text()
{
  return "new-tessard (simple) - Usage:\n"
         "\n"
         "    new-tessard [option] [config-file]\n"
         "\n"
         "Options:\n"
         "\n"
         "  -c <FILE> \tConfigure file path.\n"
         "  -d\t\tDisk check.\n"
         "  -t <TESTDIR> \tRun in test mode: File copied from testdir, and print the log instead of report.\n"
         "  -T\t\tRun Processes Monitor only.\n"
         "  -D\t\tDebug Mode.\n"
         "  -h\t\tPrint this message.\n"
         "\n";
}

} // namespace cli
