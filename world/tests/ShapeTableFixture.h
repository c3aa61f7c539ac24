// The shape table of the world-grid tests: a data folder with a special-shape
// name list and two bridge files, a cache folder for the range vectors, and
// the table built once for the whole test program.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "world/math/DataTextReader.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/tests/FakeWorld.h"

// The range-vector cache is shared by the test programs (it is written
// through temporary names); the data folder is each process's own, because
// test processes run side by side and each writes its files anew.
inline std::filesystem::path ShapeTableTestRoot() {
  return std::filesystem::temp_directory_path() / ("vorna-shapes-" + std::to_string(getuid()));
}
inline std::filesystem::path ShapeTableCacheFolder() { return ShapeTableTestRoot() / "cache"; }
inline std::filesystem::path ShapeTableDataFolder() {
  return ShapeTableTestRoot() / ("data-" + std::to_string(getpid()));
}

// Call it before any test world starts: a test world's game server takes
// the table there is (or makes one) and keeps pointers into it, and a table
// made here afterwards would free that one.
inline void EnsureShapeTable() {
  static const bool built = [] {
    namespace fs = std::filesystem;
    EnsureFastMathTables();
    const fs::path data = ShapeTableDataFolder();
    fs::create_directories(data / "defines");
    fs::create_directories(data / "Game Data" / "Bridges");
    std::ofstream(data / "defines" / "SpecShapeNames.txt") << "3\r\nbridgeA\r\n\r\nmissing\nbridgeB\n";
    std::ofstream(data / "Game Data" / "Bridges" / "bridgeA.dat") << " 2,3\n10\n01 trailing\n11\n";
    std::ofstream(data / "Game Data" / "Bridges" / "bridgeB.dat") << " 2,1\n1\n";
    SetDataTextFolder(data.c_str());
    SetRangeVectorCacheFolder(ShapeTableCacheFolder().c_str());
    InitGridShapes();
    // The special shapes are read once; the folder goes with the process.
    std::error_code ignored;
    fs::remove_all(data, ignored);
    return true;
  }();
  (void)built;
}
