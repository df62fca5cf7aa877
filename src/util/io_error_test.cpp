/*
 * Checks that kind_name gives the expected name for each kind other than Os, for every errno that
 * it groups, and for one errno outside those groups.
 */
#include "util/io_error.hpp"

#include <cerrno>
#include <string_view>

#include <gtest/gtest.h>

using util::IoError;
using util::IoErrorKind;

TEST(IoError, KindNames)
{
  struct Case
  {
    const char* name;
    IoError error;
    std::string_view expected;
  };
  // EIO stands for any errno that the switch does not list. invalid_utf8 is the case that checks
  // kind InvalidData, which also covers that factory.
  const Case cases[] = {
    {"not found", IoError::custom(IoErrorKind::NotFound, "x"), "not found"},
    {"invalid input", IoError::custom(IoErrorKind::InvalidInput, "x"), "invalid input"},
    {"invalid data", IoError::invalid_utf8(), "invalid data"},
    {"other", IoError::custom(IoErrorKind::Other, "x"), "other"},
    {"ENOENT", IoError::from_errno(ENOENT), "not found"},
    {"EACCES", IoError::from_errno(EACCES), "permission denied"},
    {"EPERM", IoError::from_errno(EPERM), "permission denied"},
    {"EISDIR", IoError::from_errno(EISDIR), "is a directory"},
    {"ENOTDIR", IoError::from_errno(ENOTDIR), "not a directory"},
    {"EINTR", IoError::from_errno(EINTR), "interrupted"},
    {"EINVAL", IoError::from_errno(EINVAL), "invalid input"},
    {"ENOMEM", IoError::from_errno(ENOMEM), "out of memory"},
    {"any other errno", IoError::from_errno(EIO), "uncategorized"},
  };
  for (const Case& c : cases) {
    // The trace names the failing case, since every case runs through the one EXPECT_EQ below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.kind_name(), c.expected);
  }
}
