#include "config/load.hpp"

#include <optional>

#include <fmt/format.h>

#include "config/config_error.hpp"
#include "config/deserialize.hpp"
#include "util/fatal.hpp"
#include "util/fs.hpp"
#include "util/output.hpp"
#include "util/text.hpp"

namespace config {

namespace {

// The configuration read from a main file, or nothing when it cannot be read
// or parsed; the reason is of no interest then.
std::optional<Config> read_main_file(const std::string& path)
{
  auto text = util::read_file_utf8(path);
  if (!text) {
    return std::nullopt;
  }
  auto config = toml_from_str_config(*text);
  if (!config) {
    return std::nullopt;
  }
  return std::move(*config);
}

// Reads and parses one drop-in file. Any failure ends the run: a file the
// administrator put there that does not take effect must not pass silently.
Config read_drop_in(const std::string& path)
{
  util::println("Loading config file: " + util::plain_path(path));
  auto text = util::read_file_utf8(path);
  if (!text) {
    util::fatal(fmt::format("cannot read config file {}: {}", util::plain_path(path), describe_io_error(text.error())));
  }
  auto config = toml_from_str_config(*text);
  if (!config) {
    util::fatal(
      fmt::format("cannot parse config file {}: {}", util::plain_path(path), describe_config_error(config.error())));
  }
  return std::move(*config);
}

} // namespace

std::string drop_in_dir(std::string_view path)
{
  auto name = util::file_name(path);
  if (!name) {
    return util::join_path(path, ".d");
  }
  // Find the parent the way file_name found the component: trailing
  // slashes and "/." segments are no components of their own.
  std::string_view rest = path;
  while (rest.size() > 1 && (rest.back() == '/' || rest.ends_with("/."))) {
    rest.remove_suffix(rest.back() == '/' ? 1 : 2);
  }
  rest.remove_suffix(name->size());
  while (rest.size() > 1 && rest.back() == '/') {
    rest.remove_suffix(1);
  }
  return util::join_path(rest, util::decode_lenient(*name) + ".d");
}

bool has_toml_extension(std::string_view name)
{
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") {
    return false;
  }
  return name.substr(dot + 1) == "toml";
}

std::string describe_io_error(const util::IoError& error)
{
  return fmt::format("{}, error kind: {}", error.display(), error.kind_name());
}

Config load(std::string_view path)
{
  Config config = read_main_file(std::string(path)).value_or(Config{});

  const std::string dir = drop_in_dir(path);
  if (!util::is_directory(dir)) {
    return config;
  }
  auto entries = util::list_dir(dir);
  if (!entries) {
    return config;
  }
  // A failure part-way through the listing only ends it.
  for (const auto& entry : entries->entries) {
    const std::string file = util::join_path(dir, entry.name);
    if (!has_toml_extension(entry.name) || !util::is_regular_file(file)) {
      continue;
    }
    Config drop_in = read_drop_in(file);
    if (drop_in.moniter_config) {
      config.moniter_config = std::move(drop_in.moniter_config);
    }
  }
  return config;
}

} // namespace config
