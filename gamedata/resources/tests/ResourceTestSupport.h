// A temporary data folder with ".ork" archives written for a test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/resources/OrkArchive.h"

class CTempDataFolder {
 public:
  CTempDataFolder() {
    static int s_counter = 0;
    m_path = std::filesystem::temp_directory_path() /
             ("vorna_res_" + std::to_string(::getpid()) + "_" + std::to_string(++s_counter));
    std::filesystem::create_directories(m_path / "Data");
  }
  ~CTempDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  CTempDataFolder(const CTempDataFolder&) = delete;
  CTempDataFolder& operator=(const CTempDataFolder&) = delete;

  // The data folder's path as the game gives it, with a trailing separator.
  std::string DataPath() const { return (m_path / "Data").string() + "/"; }
  // "<folder>/Data" + suffix + ".ork".
  std::string ArchivePath(const std::string& suffix) const { return (m_path / ("Data" + suffix + ".ork")).string(); }
  const std::filesystem::path& Path() const { return m_path; }

  // Writes an archive of name/text files.
  void Write(const std::string& suffix, const std::vector<std::pair<std::string, std::string>>& files,
             bool bCompress = true) const {
    COrkArchiveWriter writer;
    for (const auto& [name, text] : files) writer.Add(name.c_str(), text.data(), static_cast<int>(text.size()), bCompress);
    writer.Write(ArchivePath(suffix).c_str());
  }

 private:
  std::filesystem::path m_path;
};
