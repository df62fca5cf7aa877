#include "disk/probes.hpp"

#include "util/fs.hpp"
#include "util/process.hpp"
#include "util/text.hpp"

namespace disk {

DiskProbes real_disk_probes()
{
  DiskProbes probes;
  probes.run_command = util::run_bash_stdout;
  probes.remove_file = [](const std::string& path) { (void)util::remove_file(path); };
  return probes;
}

std::expected<std::string, util::IoError> run_shell_raw(const DiskProbes& probes, std::string_view command_line)
{
  auto out = probes.run_command(command_line);
  if (!out) {
    return std::unexpected(out.error());
  }
  return util::decode_lenient(*out);
}

std::optional<util::JsonValue> parse_json_output(std::string_view bytes)
{
  // The JSON parser would stop at a NUL or skip a byte-order mark in front of
  // the value; neither is one JSON value, so both are refused up front, and
  // so is invalid UTF-8 anywhere (not only inside strings).
  if (bytes.find('\0') != std::string_view::npos || bytes.starts_with("\xEF\xBB\xBF")
      || !util::is_valid_utf8(bytes)) {
    return std::nullopt;
  }
  util::JsonValue value = util::JsonValue::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (value.is_discarded()) {
    return std::nullopt;
  }
  return value;
}


} // namespace disk
