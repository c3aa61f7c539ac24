// A fresh temporary folder for one test, made the current folder while the
// test runs when asked, and removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class CPeripheryTempFolder {
 public:
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in zero; the folder it
  // makes has mode 0700.
  explicit CPeripheryTempFolder(bool enter = false) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna-periphery-XXXXXX").string();
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back(0);
    m_Path = ::mkdtemp(text.data());
    if (enter) {
      m_Previous = std::filesystem::current_path();
      std::filesystem::current_path(m_Path);
    }
  }
  // Leaves the folder before deleting it, so the process is not left in a removed directory. An
  // empty m_Previous means it was never entered. The error_code form reports a failed removal
  // without throwing from the destructor.
  ~CPeripheryTempFolder() {
    if (!m_Previous.empty()) std::filesystem::current_path(m_Previous);
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  CPeripheryTempFolder(const CPeripheryTempFolder&) = delete;
  CPeripheryTempFolder& operator=(const CPeripheryTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return (m_Path / name).string(); }

  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes can be read once Write
    // returns. An existing file is replaced.
    std::ofstream(m_Path / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path m_Path;
  std::filesystem::path m_Previous;
};

// Returns an empty vector when the file cannot be opened.
inline std::vector<unsigned char> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
