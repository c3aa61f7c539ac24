// The shape table of the world-grid tests: a data folder with a special-shape
// name list and two bridge files, a cache folder for the range vectors, and
// the table built once for the whole test program.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "world/DataTextReader.h"
#include "world/GridShape.h"
#include "world/RangeVector.h"
#include "world/tests/FakeWorld.h"

inline std::filesystem::path ShapeTableTestRoot() {
  return std::filesystem::temp_directory_path() / ("vorna-shapes-" + std::to_string(getuid()));
}

inline void EnsureShapeTable() {
  static const bool built = [] {
    namespace fs = std::filesystem;
    EnsureFastMathTables();
    const fs::path root = ShapeTableTestRoot();
    fs::create_directories(root / "data" / "defines");
    fs::create_directories(root / "data" / "Game Data" / "Bridges");
    std::ofstream(root / "data" / "defines" / "SpecShapeNames.txt") << "3\r\nbridgeA\r\n\r\nmissing\nbridgeB\n";
    std::ofstream(root / "data" / "Game Data" / "Bridges" / "bridgeA.dat") << " 2,3\n10\n01 trailing\n11\n";
    std::ofstream(root / "data" / "Game Data" / "Bridges" / "bridgeB.dat") << " 2,1\n1\n";
    SetDataTextFolder((root / "data").c_str());
    SetRangeVectorCacheFolder((root / "cache").c_str());
    InitGridShapes();
    return true;
  }();
  (void)built;
}
