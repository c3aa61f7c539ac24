// A small map grid for the grid tests: built from rows of text (one
// character per grid cell), with the movement classes and the shape table
// set up once per process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"

inline void EnsureGridTables() {
  static const bool built = [] {
    InitFastMathTables();
    InitDistanceTable();
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("vorna-shapes-" + std::to_string(getuid())) / "cache";
    std::filesystem::create_directories(cache);
    SetRangeVectorCacheFolder(cache.c_str());
    if (g_GridShapes == nullptr) InitGridShapes();
    return true;
  }();
  (void)built;
  // Other tests of the program release the server globals with the classes.
  if (g_MoveClasses.pClasses == nullptr) InitMoveClasses();
  if (g_GridDirections == nullptr) {
    g_GridDirections = new CellPos[kGridDirectionCount]{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    g_GridDirectionCount = kGridDirectionCount;
  }
  g_ClearanceClassTable.Init();
}

// Characters: '.' open ground, '#' terrain class 2, '1' terrain class 1,
// '3' terrain class 3, 'o' an obstacle byte, 'x' flag bit 31, 'L' level 35.
struct TextGrid {
  std::unique_ptr<CMap> map;
  CMapGrid* grid = nullptr;

  // rows: grid rows of equal, even length (an even number of them); with
  // complete, the grid gets its clearance set and the first flush runs.
  explicit TextGrid(const std::vector<std::string>& rows, bool complete = true) {
    EnsureGridTables();
    const LONG columns = static_cast<LONG>(rows[0].size());
    map = std::make_unique<CMap>(columns / 2, static_cast<LONG>(rows.size()) / 2, nullptr);
    grid = CreateMapGridForMap(map.get(), columns / 2, static_cast<LONG>(rows.size()) / 2, kCreateGridFlag, 0);
    for (LONG y = 0; y < static_cast<LONG>(rows.size()); ++y)
      for (LONG x = 0; x < columns; ++x) {
        switch (rows[y][x]) {
          case '#': SetCellCode(grid, x, y, 2, 0); SetCellCode(grid, x, y, 2, 1); break;
          case '1': SetCellCode(grid, x, y, 1, 0); break;
          case '3': SetCellCode(grid, x, y, 3, 0); break;
          case 'o': SetCellEdgeMask(grid, x, y, 1, 0); break;
          case 'x': grid->GetCell(0, x, y)->dwFlags |= kCellBlocked; break;
          case 'L': SetCellSlope(grid, x, y, 35, 0); break;
          default: break;
        }
      }
    if (complete) {
      CreateMapGridForMap(map.get(), columns / 2, static_cast<LONG>(rows.size()) / 2, 0, 0);
      PendingGridUpdates::Flush();
    }
  }
  ~TextGrid() { PendingGridUpdates::Flush(); }

  SMapGridCell* Cell(LONG x, LONG y, int layer = 0) const { return grid->GetCell(layer, x, y); }

  // The clearance bytes of a clearance layer as rows of digits.
  std::vector<std::string> Clearance(int layer) const {
    std::vector<std::string> out;
    for (DWORD y = 0; y < grid->m_dwRows; ++y) {
      std::string row;
      for (DWORD x = 0; x < grid->m_dwColumns; ++x)
        row += static_cast<char>('0' + grid->GetClearance(layer, static_cast<LONG>(x), static_cast<LONG>(y)));
      out.push_back(row);
    }
    return out;
  }
};

// An entity record with a type, OnMap data and, for a map entity, shelter
// data that holds a grid.
struct TestEntity {
  SEntityType type;
  SEntity entity{};
  SOnMapData onMap;
  SOnShelterData shelter{};

  explicit TestEntity(int shapeNumber = 0, bool mapEntity = false, BYTE moveClass = 0) {
    entity.Clear();
    type.OnWorldShell = std::make_unique<OnWorldShell>();
    type.OnWorldShell->cSizeId = shapeNumber;
    type.cTerrainIndex = moveClass;
    entity.pType = &type;
    entity.apData[ED_ONMAP] = &onMap;
    if (mapEntity) {
      shelter.pMapGrid = reinterpret_cast<CMapGrid*>(&shelter);  // any grid: only its presence counts
      entity.apData[ED_ONSHELTER] = &shelter;
    }
  }
  ~TestEntity() { entity.apData[ED_ONMAP] = nullptr; }
};

// A hand-made square shape of one cell (at its offset from the anchor).
inline CGridShape OneCellShape(CellPos* cell, LONG number = 40) {
  CGridShape shape{};
  shape.iKind = GRIDSHAPE_SQUARE;
  shape.iNumber = number;
  shape.iNumCells = 1;
  shape.pCells = cell;
  return shape;
}

inline MapPos GridPos(LONG x, LONG y) {
  MapPos p;
  p.sp = {static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
  return p;
}
