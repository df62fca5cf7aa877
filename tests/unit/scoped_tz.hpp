#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

// Sets the local time zone (TZ) for the lifetime of the object and puts the
// previous setting back afterwards.
class ScopedTz
{
public:
  explicit ScopedTz(const char* tz)
  {
    if (const char* old = getenv("TZ"); old != nullptr) {
      m_old = old;
    }
    setenv("TZ", tz, 1);
    tzset();
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;
  ~ScopedTz()
  {
    if (m_old) {
      setenv("TZ", m_old->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

private:
  std::optional<std::string> m_old;
};
