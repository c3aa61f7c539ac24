// FakeWorld with real map grids behind its map entities: the grid questions
// are answered from the grids themselves (FakeWorld's own answers read its
// fake grid records), and every map is playable everywhere.
#pragma once

#include "gameserver/grid/MapGrid.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/FakeWorld.h"

// What the identifiers read of a real map grid: the running game's answer.
inline bool RealGridInfo(const CMapGrid* grid, SMapGridInfo* info) { return GetGameMapSide().GetMapGridInfo(grid, info); }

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
