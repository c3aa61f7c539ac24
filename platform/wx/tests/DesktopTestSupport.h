// What the presenter's tests share: an environment variable set for one
// test and put back after it, and the reason a test that needs a display
// is skipped.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class CXxxScopedEnvironment {
 public:
  // value null: the variable is unset for the scope.
  CXxxScopedEnvironment(const char* name, const char* value) : m_Name(name) {
    if (const char* old = std::getenv(name)) m_Old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~CXxxScopedEnvironment() {
    if (m_Old) {
      setenv(m_Name.c_str(), m_Old->c_str(), 1);
    } else {
      unsetenv(m_Name.c_str());
    }
  }
  CXxxScopedEnvironment(const CXxxScopedEnvironment&) = delete;
  CXxxScopedEnvironment& operator=(const CXxxScopedEnvironment&) = delete;

 private:
  std::string m_Name;
  std::optional<std::string> m_Old;
};

inline bool XxxTestHasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

#define XXX_SKIP_WITHOUT_DISPLAY() \
  if (!XxxTestHasDisplay()) GTEST_SKIP() << "no X display (DISPLAY is not set): the presenter runs headless"
