// The test world with a world grid on its map entity, the query pools and
// mark buffers made, and helpers that place entities on the grid.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/entities/FootprintShells.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/OnWorld.h"

class WorldGridFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }

  void SetUp() override {
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    CShapeQuery::InitPool();
    // Buildings stand on 2 x 2 cells, everything else on one.
    auto shell = std::make_unique<OnWorldShell>();
    shell->cSizeId = 1;
    shell->fRadius = 2.5f;
    world.Type(TT_BUILDING).OnWorldShell = std::move(shell);
    for (LONG y = 0; y <= kTestMapSize; ++y)
      for (LONG x = 0; x <= kTestMapSize; ++x) world.Map()->GetVertex(x, y)->fHeight = 1.0f;
    grid = AWorld::CreateWorld(world.MapEntity(), kTestMapSize, kTestMapSize);
  }

  void TearDown() override {
    CAreaQuery::FreePool();
    CShapeQuery::FreePool();
    for (SEntity* e : placed) CAOnWorld::DeleteOnWorldData(e);
    AWorld::DeleteWorld(world.MapEntity());
    FreeQueryMarkBuffers();
  }

  // A new entity of the type with its OnWorld data, placed at the position
  // in world units (two a cell) without a height recompute.
  SEntity* Place(WORD type, float x, float y, float z = 0.0f) {
    SEntity* e = world.Spawn(type, 0, static_cast<SHORT>(x / 2), static_cast<SHORT>(y / 2));
    CAOnWorld::CreateOnWorldData(e, grid);
    CAOnWorld::PlaceEntity(e, {x, y, z}, false, grid);
    placed.push_back(e);
    return e;
  }

  // The entities of a cell's chain in order.
  std::vector<SEntity*> CellEntities(LONG x, LONG y) {
    std::vector<SEntity*> out;
    CCellQuery query;
    if (!query.Begin(grid, x, y)) return out;
    while (SEntity* e = query.Next()) out.push_back(e);
    return out;
  }

  CTestWorld world;
  CWorldAttribute* grid = nullptr;
  std::vector<SEntity*> placed;
};
