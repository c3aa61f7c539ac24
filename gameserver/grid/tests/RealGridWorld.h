// FakeWorld with real map grids behind its map entities: the grid questions
// are answered from the grids themselves (FakeWorld's own answers read its
// fake grid records), and every map is playable everywhere.
#pragma once

#include "gameserver/grid/MapGrid.h"
#include "world/tests/FakeWorld.h"

// What the identifiers read of a real map grid.
inline bool RealGridInfo(const CMapGrid* grid, SMapGridInfo* info) {
  info->width = static_cast<LONG>(grid->m_dwColumns);
  info->height = static_cast<LONG>(grid->m_dwRows);
  info->originX = grid->m_sOriginX;
  info->originY = grid->m_sOriginY;
  info->eidMap = grid->m_eidMap;
  info->pMap = grid->m_pMap;
  return true;
}

class RealGridWorld : public FakeWorld {
 public:
  // Makes slot a map entity of this world standing for grid; the first one
  // becomes the base map.
  void Attach(WORD slot, CMapGrid* grid) {
    FakeEntity& e = Add(slot, 0);
    e.grid = grid;
    e.world = &world;
    grid->m_eidMap = e.id;
    if (world.eidBaseMap.wId == 0) world.eidBaseMap = e.id;
  }
  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override { return RealGridInfo(grid, info); }
  bool GetPlayableRect(const CMap*, SPlayableRect* rect) override {
    *rect = {0, 0, 32767, 32767};
    return true;
  }
  SWorld world{};
};
