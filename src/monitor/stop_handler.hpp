#pragma once

#include <atomic>
#include <expected>
#include <memory>

#include "util/io_error.hpp"

namespace monitor {

// Makes SIGINT clear `running`: a handler (SA_RESTART, empty mask, SIGINT
// only) writes one byte into a close-on-exec pipe, and a detached thread
// named "ctrl-c", which shares ownership of `running`, reads the pipe and
// stores false. The thread ends when reading the pipe fails. An error means
// the pipe, the thread or the handler could not be set up; SIGINT then keeps
// the disposition it had unless only the thread's name could not be set.
std::expected<void, util::IoError> install_stop_handler(std::shared_ptr<std::atomic<bool>> running);

} // namespace monitor
