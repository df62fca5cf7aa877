#pragma once

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "util/fs.hpp"

// A fresh directory for one test. It is removed when the test passes and
// kept (its path printed) when the test fails, for a look at what was left.
class ScopedTempDir
{
public:
  ScopedTempDir()
  {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vkt-test-XXXXXX";
    char* made = mkdtemp(tmpl.data());
    if (made == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
    }
    m_path = tmpl;
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir()
  {
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "test files kept in %s\n", m_path.c_str());
      return;
    }
    (void)util::remove_tree(m_path);
  }

  const std::string& path() const { return m_path; }
  std::string operator/(std::string_view name) const { return util::join_path(m_path, name); }

  // Writes `content` to `name` below the directory, creating parents.
  std::string write(std::string_view name, std::string_view content) const
  {
    std::string full = *this / name;
    auto slash = full.find_last_of('/');
    EXPECT_TRUE(util::create_dir_all(full.substr(0, slash)).has_value());
    EXPECT_TRUE(util::write_file(full, content).has_value()) << full;
    return full;
  }

  std::string mkdir(std::string_view name) const
  {
    std::string full = *this / name;
    EXPECT_TRUE(util::create_dir_all(full).has_value()) << full;
    return full;
  }

private:
  std::string m_path;
};
