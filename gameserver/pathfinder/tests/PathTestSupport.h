// A game-server scene for the path tests: the server globals, a map grid
// built from text rows, a world access that resolves the grid's map id to
// it, and the shared check that a search left no mark behind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/grid/tests/RealGridWorld.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "gameserver/server/GameServerGlobals.h"

using PathWorld = RealGridWorld;

struct PathScene {
  explicit PathScene(const std::vector<std::string>& rows) {
    EXPECT_EQ(NGameServerGlobals::Init(), 0u);
    text = std::make_unique<TextGrid>(rows);
    world.Attach(1, text->grid);
  }
  ~PathScene() {
    text.reset();
    NGameServerGlobals::Release();
  }
  CMapGrid* grid() const { return text->grid; }
  MapPos At(LONG x, LONG y) const { return PosOnGrid(text->grid, x, y); }
  CPathRequest Request(LONG sx, LONG sy, LONG tx, LONG ty, BYTE moveClass = 0) const {
    CPathRequest r;
    r.SetClass(moveClass);
    r.start = At(sx, sy);
    r.target = At(tx, ty);
    return r;
  }

  PathWorld world;
  std::unique_ptr<TextGrid> text;
};

// The server's globals and the grid tables, for a scene built on them: as a
// base listed before the scene's, they start first and end last.
struct PathSceneGlobals {
  PathSceneGlobals() {
    EXPECT_EQ(NGameServerGlobals::Init(), 0u);
    EnsureGridTables();
  }
  ~PathSceneGlobals() { NGameServerGlobals::Release(); }
  PathSceneGlobals(const PathSceneGlobals&) = delete;
  PathSceneGlobals& operator=(const PathSceneGlobals&) = delete;
};

// Bits 0 to 30 of every cell of both layers are clear and no mark bit is lent.
inline void ExpectNoMarksLeft(const CMapGrid* g) {
  int marked = 0;
  for (int layer = 0; layer < kMapGridLayerCount; ++layer)
    for (LONG y = 0; y < static_cast<LONG>(g->m_dwRows); ++y)
      for (LONG x = 0; x < static_cast<LONG>(g->m_dwColumns); ++x)
        if ((g->GetCell(layer, x, y)->dwFlags & kQueryBitMask) != 0) ++marked;
  EXPECT_EQ(marked, 0) << "cells still carry mark bits";
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, 0u);
}
inline void ExpectNoMarksLeft(const PathScene& scene) { ExpectNoMarksLeft(scene.grid()); }

using CellList = std::vector<std::pair<int, int>>;
inline CellList Cells(const WaypointList& list) {
  CellList out;
  for (const WaypointNode* n = list.m_pFirst; n != nullptr; n = n->next) out.emplace_back(n->x, n->y);
  return out;
}

// Every step of the path moves to a 4-neighbour that is not a wall ('#').
inline void ExpectWalkable(const CellList& cells, const std::pair<int, int>& from,
                           const std::vector<std::string>& rows) {
  std::pair<int, int> at = from;
  for (const auto& c : cells) {
    EXPECT_EQ(std::abs(c.first - at.first) + std::abs(c.second - at.second), 1)
        << "jump from " << at.first << "," << at.second << " to " << c.first << "," << c.second;
    EXPECT_NE(rows[static_cast<size_t>(c.second)][static_cast<size_t>(c.first)], '#')
        << "wall cell " << c.first << "," << c.second;
    at = c;
  }
}

// A path scene whose real entity records resolve through their ids.
struct EntityScene : PathScene {
  struct World : RealGridWorld {
    std::map<WORD, SEntity*> real;
    bool IsReal(const SEntity* e) const {
      for (const auto& [slot, r] : real)
        if (r == e) return true;
      return false;
    }
    SEntity* GetSlot(WORD w) override {
      auto it = real.find(w);
      return it != real.end() ? it->second : RealGridWorld::GetSlot(w);
    }
    EntityId GetOwnId(const SEntity* e) override { return IsReal(e) ? e->Id : RealGridWorld::GetOwnId(e); }
    MapPos GetMapPos(const SEntity* e) override { return IsReal(e) ? e->mpPos : RealGridWorld::GetMapPos(e); }
    SWorld* GetWorld(const SEntity* e) override { return IsReal(e) ? &world : RealGridWorld::GetWorld(e); }
    CMapGrid* GetShelterMapGrid(const SEntity* e) override {
      return IsReal(e) ? nullptr : RealGridWorld::GetShelterMapGrid(e);
    }
  };

  explicit EntityScene(const std::vector<std::string>& rows) : PathScene(rows) {
    SetWorldAccess(&entities);
    entities.Attach(1, grid());
  }
  ~EntityScene() {
    for (auto& e : units) RemoveEntityFromGrid(&e->entity);
    units.clear();
    SetWorldAccess(&world);
  }
  // A unit of the movement class standing at the cell (fp as given, or the
  // cell), registered on the grid.
  SEntity* Unit(LONG x, LONG y, BYTE moveClass = 0, float fx = -1.0f) {
    units.push_back(std::make_unique<TestEntity>(0, false, moveClass));
    SEntity* e = &units.back()->entity;
    const WORD slot = static_cast<WORD>(100 + units.size());
    e->Id.kind = 1;
    e->Id.wId = slot;
    e->Id.uqId = 5000u + slot;
    entities.real[slot] = e;
    AddEntityToGrid(grid(), e, At(x, y));
    if (fx >= 0.0f) e->mpPos.fp.x = fx;
    return e;
  }

  World entities;
  std::vector<std::unique_ptr<TestEntity>> units;
};
