// Placeholder: a minimal document until the full report is built.
#include "report/report.hpp"

#include "util/output.hpp"
#include "util/time.hpp"

namespace report {

util::JsonValue gather_report(std::string_view kind, const std::string&, const platform::SystemPaths&)
{
  util::JsonValue doc = util::JsonValue::object();
  doc["type"] = std::string(kind);
  auto now = util::unix_now_secs();
  if (!now) {
    util::fatal("system time before Unix epoch");
  }
  doc["ts_current_raw"] = *now;
  return doc;
}

} // namespace report
