// The set-up that the benchmarks over map grids share: the fast math and
// distance tables, the server's globals, the grid shapes with their range
// vectors cached under the user's temporary folder, and the four grid
// directions.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"

inline void StartBenchGlobals() {
  static const bool tables = [] {
    InitFastMathTables();
    InitDistanceTable();
    return true;
  }();
  (void)tables;
  NGameServerGlobals::Init();
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("vorna-shapes-" + std::to_string(getuid())) / "bench";
  std::filesystem::create_directories(cache);
  SetRangeVectorCacheFolder(cache.c_str());
  if (g_GridShapes == nullptr) InitGridShapes();
  if (g_GridDirections == nullptr) {
    g_GridDirections = new CellPos[kGridDirectionCount]{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    g_GridDirectionCount = kGridDirectionCount;
  }
}
