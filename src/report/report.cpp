#include "report/report.hpp"

#include "util/output.hpp"

namespace report {

util::JsonValue gather_report(std::string_view, const std::string&, const platform::SystemPaths&)
{
  util::fatal("the system report is not available yet");
}

} // namespace report
