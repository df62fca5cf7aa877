#pragma once

#include <exception>
#include <string>

#include <gtest/gtest.h>

// Runs `fn` and returns what it wrote to standard output (child processes
// included, as the capture redirects the descriptor). An exception out of
// `fn` is recorded as a test failure after the capture has ended, so one
// failing test cannot break the capture of the next.
template <typename Fn>
std::string capture_stdout(Fn&& fn)
{
  testing::internal::CaptureStdout();
  std::exception_ptr error;
  try {
    fn();
  } catch (...) {
    error = std::current_exception();
  }
  std::string out = testing::internal::GetCapturedStdout();
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "exception of an unknown type";
    }
  }
  return out;
}
