/*
 * Throws FatalError carrying the message; it neither prints nor exits itself.
 */
#include "util/fatal.hpp"

#include <utility>

namespace util {

void fatal(std::string message)
{
  throw FatalError{std::move(message)};
}

} // namespace util
