/*
 * Keeps the grids in one function-local static vector that is searched from the front for the
 * map's entity. Get makes and resizes grids, while Find and MarkAt only read them.
 */
#include "world/map/MapMarkGrid.h"

#include <vector>

namespace {

struct SMarkGrid {
  EntityId map;
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> cells;
};

std::vector<SMarkGrid>& MarkGrids() {
  static std::vector<SMarkGrid> s_grids;
  return s_grids;
}

SMarkGrid* FindGrid(const EntityId& map) {
  for (SMarkGrid& grid : MarkGrids())
    if (grid.map.SameEntity(map)) return &grid;
  return nullptr;
}

}  // namespace

BYTE* CMapMarkGrid::Get(const EntityId& map, LONG width, LONG height) {
  // Dividing instead of multiplying avoids overflow: at height 4096 the limit is 16777216 / 4096,
  // so a width of 4096 passes and 4097 does not.
  if (width <= 0 || height <= 0 || width > kMaxCells / height) return nullptr;
  SMarkGrid* grid = FindGrid(map);
  if (grid == nullptr) {
    MarkGrids().emplace_back();
    grid = &MarkGrids().back();
    grid->map = map;
  }
  // A new entry is 0 x 0, so it also takes this branch. A resize may move the cells, so earlier
  // pointers must be dropped.
  if (grid->width != width || grid->height != height) {
    grid->width = width;
    grid->height = height;
    grid->cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  }
  return grid->cells.data();
}

const BYTE* CMapMarkGrid::Find(const EntityId& map, LONG* width, LONG* height) {
  const SMarkGrid* grid = FindGrid(map);
  *width = grid != nullptr ? grid->width : 0;
  *height = grid != nullptr ? grid->height : 0;
  return grid != nullptr ? grid->cells.data() : nullptr;
}

BYTE CMapMarkGrid::MarkAt(const EntityId& map, LONG x, LONG y) {
  const SMarkGrid* grid = FindGrid(map);
  if (grid == nullptr || x < 0 || y < 0 || x >= grid->width || y >= grid->height) return 0;
  return grid->cells[static_cast<std::size_t>(grid->width) * y + x];
}

void CMapMarkGrid::ReleaseAll() { MarkGrids().clear(); }

DWORD CMapMarkGrid::GetGridCount() { return static_cast<DWORD>(MarkGrids().size()); }
