// What the benchmarks that play a game share: the system and the memory
// controls started, and the sample data set of the build loaded from the
// data folder beside the bench folder (build/release/data).
#pragma once

#include <filesystem>
#include <string>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "files/XxxLanguage.h"
#include "gamedata/tables/GameData.h"

// Starts the system and loads the data set once for the whole program (the
// cases of one benchmark program share it: a second start fails); false
// when either fails.
inline bool BenchStartGameData() {
  static const bool started = [] {
    if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) return false;
    XxxInitMemoryControls();
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string folder = (exe.parent_path().parent_path() / "data").string() + "/";
    return XxxStartUpGameData(folder.c_str(), XXX_LANG_ENGLISH_US) == 0;
  }();
  return started;
}
