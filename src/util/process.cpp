// Placeholder implementations; replaced by the real process layer.
#include "util/process.hpp"

#include <stdexcept>

namespace util {

bool ExitStatus::success() const { throw std::logic_error("not implemented"); }
std::string ExitStatus::display() const { throw std::logic_error("not implemented"); }
std::string_view signal_name(int) { throw std::logic_error("not implemented"); }
std::expected<CapturedOutput, IoError> run_bash_captured(std::string_view) { throw std::logic_error("not implemented"); }
std::expected<pid_t, IoError> spawn_bash_inherited(std::string_view) { throw std::logic_error("not implemented"); }
std::expected<ExitStatus, IoError> wait_child(pid_t) { throw std::logic_error("not implemented"); }

} // namespace util
