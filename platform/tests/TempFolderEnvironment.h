// A fresh temporary folder for a test, with environment variables that the
// test points at it: the variables' values are kept at the start and put
// back, and the folder removed, at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

class CTempFolderEnvironment {
 public:
  // Makes /tmp/<prefix>-XXXXXX and keeps the named variables' values.
  void Start(const char* prefix, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      m_Saved.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Folder = pattern;
  }
  // Puts the variables back and removes the folder.
  void Finish() {
    for (const SSaved& saved : m_Saved) {
      if (saved.had) {
        setenv(saved.name, saved.value.c_str(), 1);
      } else {
        unsetenv(saved.name);
      }
    }
    m_Saved.clear();
    if (!m_Folder.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + m_Folder + "'").c_str()), 0);
    }
    m_Folder.clear();
  }
  const std::string& Folder() const { return m_Folder; }

 private:
  struct SSaved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<SSaved> m_Saved;
  std::string m_Folder;
};
