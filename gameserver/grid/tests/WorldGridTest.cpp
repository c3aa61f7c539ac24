#include <gtest/gtest.h>

#include <vector>

#include "gameserver/grid/tests/GridFixture.h"

namespace {

// Edge masks from the terrain classes of the four neighbours.
TEST(WorldGrid, EdgeMasks) {
  struct Case {
    std::vector<std::string> rows;
    LONG x, y;
    BYTE mask;
  };
  const Case cases[] = {
      {{"....", ".#..", "....", "...."}, 1, 2, 1},   // code 2 at y - 1 only
      {{"....", ".#..", "#.#.", ".#.."}, 1, 2, 15},  // on all four sides
      {{"....", "....", "#...", "...."}, 1, 2, 2},   // x - 1
      {{"....", "....", ".#..", "...."}, 1, 2, 0},   // closed itself: left alone
  };
  for (const Case& c : cases) {
    TextGrid g(c.rows);
    UpdateAllEdgeMasks(g.grid);
    EXPECT_EQ(g.Cell(c.x, c.y)->ucObstacle, c.mask) << c.rows[1];
  }
}

TEST(WorldGrid, UpdateAllEdgeMasksLeavesTheBorder) {
  TextGrid g({"#.#.#.", "......", "#....#", "......"});
  UpdateAllEdgeMasks(g.grid);
  for (LONG x = 0; x < 6; ++x) {
    EXPECT_EQ(g.Cell(x, 0)->ucObstacle, 0) << x;
    EXPECT_EQ(g.Cell(x, 3)->ucObstacle, 0) << x;
  }
  for (LONG y = 0; y < 4; ++y) {
    EXPECT_EQ(g.Cell(0, y)->ucObstacle, 0) << y;
    EXPECT_EQ(g.Cell(5, y)->ucObstacle, 0) << y;
  }
  EXPECT_EQ(g.Cell(2, 1)->ucObstacle, 1);  // (2, 0) at y - 1
  EXPECT_EQ(g.Cell(1, 2)->ucObstacle, 2);  // (0, 2) at x - 1
  EXPECT_EQ(g.Cell(4, 2)->ucObstacle, 8);  // (5, 2) at x + 1
}

TEST(WorldGrid, CodeWhileBuildingOnlyWrites) {
  TextGrid g({"....", "....", "....", "...."}, false);
  SetCellCode(g.grid, 1, 1, 2, 0);
  SetCellEdgeMask(g.grid, 2, 2, 1, 0);
  for (DWORD i = 0; i < g.grid->m_dwCellsPerLayer; ++i) EXPECT_EQ(g.grid->m_pCells[i].dwFlags & kCellBlocked, 0u);
  EXPECT_EQ(g.Cell(1, 1)->ucTerrainClass, 2);
  // Completed, the same change recomputes the neighbourhood.
  CreateMapGridForMap(g.map.get(), 2, 2, 0, 0);
  SetCellEdgeMask(g.grid, 2, 2, 0, 0);
  SetCellEdgeMask(g.grid, 2, 2, 1, 0);
  EXPECT_NE(g.Cell(1, 1)->dwFlags & kCellBlocked, 0u);
  EXPECT_NE(g.Cell(3, 3)->dwFlags & kCellBlocked, 0u);
}

// A map entity recomputes flag bit 31 around each of its cells before the
// cell's occupant changes; a unit recomputes nothing.
TEST(WorldGrid, RegistrationRecomputesOnlyForMapEntities) {
  struct Case {
    bool mapEntity;
    bool staleBitKept;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    TextGrid g({"........", "........", "........", "........", "........", "........"});
    g.Cell(4, 3)->dwFlags |= kCellBlocked;  // stale: nothing blocks there
    TestEntity e(0, c.mapEntity);
    EXPECT_EQ(AddEntityToGrid(g.grid, &e.entity, GridPos(3, 3)), 1);
    EXPECT_EQ(g.Cell(3, 3)->pOccupant, &e.entity);
    EXPECT_EQ((g.Cell(4, 3)->dwFlags & kCellBlocked) != 0, c.staleBitKept) << c.mapEntity;
    // On open ground the map entity's own recomputation saw no occupant yet.
    EXPECT_EQ(g.Cell(2, 2)->dwFlags & kCellBlocked, 0u);
    // Registered once only.
    EXPECT_EQ(AddEntityToGrid(g.grid, &e.entity, GridPos(5, 3)), 0);
    RemoveEntityFromGrid(&e.entity);
    EXPECT_EQ(g.Cell(3, 3)->pOccupant, nullptr);
    EXPECT_EQ(g.Cell(3, 3)->pEntities, nullptr);
    EXPECT_EQ(e.onMap.iCellCount, 0);
  }
}

// The footprint's layer flag: layer 0 and an area record, while registered.
TEST(WorldGrid, TheLayerFlagMarksAreaEntitiesOnTheGround) {
  struct Case {
    BYTE moveClass;
    bool areaRecord;
    BYTE flag;
  };
  const Case cases[] = {{0, true, 1}, {0, false, 0}, {2, true, 0}, {2, false, 0}};
  for (const Case& c : cases) {
    TextGrid g({"........", "........", "........", "........"});
    TestEntity e(0, false, c.moveClass);
    int areaRecord = 0;
    e.entity.pAreaEntity = c.areaRecord ? &areaRecord : nullptr;
    ASSERT_EQ(AddEntityToGrid(g.grid, &e.entity, GridPos(2, 2)), 1);
    EXPECT_EQ(e.onMap.bAreaLayer, c.flag) << int(c.moveClass) << c.areaRecord;
    RemoveEntityFromGrid(&e.entity);
    EXPECT_EQ(e.onMap.bAreaLayer, 0) << int(c.moveClass) << c.areaRecord;
    e.entity.pAreaEntity = nullptr;
  }
}

TEST(WorldGrid, LaterCellsOfAMapEntitySeeTheEarlierOnes) {
  TextGrid g({"........", "........", "........", "........", "........", "........", "........", "........"});
  TestEntity e(1, true);  // 2 x 2: (0, 0), (1, 0), (1, 1), (0, 1)
  ASSERT_EQ(AddEntityToGrid(g.grid, &e.entity, GridPos(3, 3)), 4);
  EXPECT_NE(g.Cell(4, 2)->dwFlags & kCellBlocked, 0u);  // recomputed for (4, 3), next to (3, 3)
  EXPECT_EQ(g.Cell(2, 2)->dwFlags & kCellBlocked, 0u);  // only recomputed for (3, 3)
  EXPECT_EQ(g.Cell(6, 2)->dwFlags & kCellBlocked, 0u);
  // Removing never recomputes flag bit 31 on its own layer.
  RemoveEntityFromGrid(&e.entity);
  EXPECT_NE(g.Cell(4, 2)->dwFlags & kCellBlocked, 0u);
}

TEST(WorldGrid, HigherRankTakesTheCell) {
  TextGrid g({"....", "....", "....", "...."});
  TestEntity unit(0, false);
  TestEntity site(0, false);
  int gatherData = 0;
  site.entity.apData[ED_ONGATHER] = &gatherData;
  AddEntityToGrid(g.grid, &site.entity, GridPos(1, 1));
  AddEntityToGrid(g.grid, &unit.entity, GridPos(1, 1));
  EXPECT_EQ(g.Cell(1, 1)->pOccupant, &site.entity);
  RemoveEntityFromGrid(&site.entity);
  EXPECT_EQ(g.Cell(1, 1)->pOccupant, &unit.entity);  // the chain's first remaining
  RemoveEntityFromGrid(&unit.entity);
}

// A cell's chain and occupant follow from who stands on it, not from the
// order they came in: the higher rank first, of equal ranks the lower
// unique number; a leaving occupant hands the cell to the best one left,
// even when a lower-ranked entity came first.
TEST(WorldGrid, TheCellsChainAndOccupantDoNotDependOnTheOrderOfArrival) {
  struct SCase {
    const char* name;
    std::vector<int> arrivals;  // indices into the entities below
  };
  const std::vector<SCase> cases = {
      {"oldest first", {0, 1, 2, 3}}, {"newest first", {3, 2, 1, 0}}, {"mixed", {1, 3, 0, 2}}, {"gatherer last", {0, 1, 3, 2}}};
  for (const SCase& c : cases) {
    TextGrid g({"....", "....", "....", "...."});
    TestEntity unitA(0, false), unitB(0, false), gathererC(0, false), gathererD(0, false);
    int gatherData = 0;
    TestEntity* all[] = {&unitA, &unitB, &gathererC, &gathererD};
    for (int i = 0; i < 4; ++i) all[i]->entity.Id.uqId = static_cast<DWORD>(10 + i);
    gathererC.entity.apData[ED_ONGATHER] = &gatherData;
    gathererD.entity.apData[ED_ONGATHER] = &gatherData;
    for (int i : c.arrivals) AddEntityToGrid(g.grid, &all[i]->entity, GridPos(1, 1));
    std::vector<SEntity*> chain;
    for (auto* l = static_cast<const SGridEntityLink*>(g.Cell(1, 1)->pEntities); l != nullptr; l = l->pNext)
      chain.push_back(l->pEntity);
    EXPECT_EQ(chain, (std::vector<SEntity*>{&gathererC.entity, &gathererD.entity, &unitA.entity, &unitB.entity})) << c.name;
    EXPECT_EQ(g.Cell(1, 1)->pOccupant, &gathererC.entity) << c.name;
    RemoveEntityFromGrid(&gathererC.entity);
    EXPECT_EQ(g.Cell(1, 1)->pOccupant, &gathererD.entity) << c.name;
    RemoveEntityFromGrid(&gathererD.entity);
    EXPECT_EQ(g.Cell(1, 1)->pOccupant, &unitA.entity) << c.name;
    RemoveEntityFromGrid(&unitA.entity);
    RemoveEntityFromGrid(&unitB.entity);
    EXPECT_EQ(g.Cell(1, 1)->pOccupant, nullptr) << c.name;
  }
}

TEST(WorldGrid, TwoByTwoClassBitsCoverTheBlockedCells) {
  TextGrid g({"..........", "..........", "..........", "..........", "..........", "..........",
              "..........", "..........", "..........", ".........."});
  SetCellEdgeMask(g.grid, 5, 5, 1, 0);  // bit 31 on (4..6, 4..6)
  const BYTE bit1 = 1u << 1;
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) {
      const bool blocked = x >= 4 && x <= 6 && y >= 4 && y <= 6;
      EXPECT_EQ((g.Cell(x, y)->dwFlags & kCellBlocked) != 0, blocked) << x << "," << y;
      EXPECT_EQ((g.Cell(x, y)->ucClassBits & 1) != 0, blocked) << x << "," << y;
      const bool covers = x >= 3 && x <= 6 && y >= 3 && y <= 6;
      EXPECT_EQ((g.Cell(x, y)->ucClassBits & bit1) != 0, covers) << x << "," << y;
    }
}

TEST(WorldGrid, QuadsAndSectorGraph) {
  TextGrid g({"1...", "....", "....", "...."});
  MarkUnbuildableQuad(g.grid, 0, 0);  // first ground cell has class 1: nothing changes
  EXPECT_EQ(g.Cell(0, 0)->ucTerrainClass, 1);
  EXPECT_EQ(g.Cell(1, 0)->ucTerrainClass, 0);
  EXPECT_EQ(g.Cell(1, 1)->ucTerrainClass, 0);
  MarkUnbuildableQuad(g.grid, 1, 1);
  for (LONG i = 0; i < 4; ++i) EXPECT_EQ(g.Cell(2 + (i & 1), 2 + (i >> 1))->ucTerrainClass, 3);
  BlockQuad(g.grid, 1, 0, 1);
  EXPECT_EQ(g.Cell(3, 1, 1)->ucTerrainClass, 2);

  for (const auto& [width, wants] : {std::pair{32, false}, std::pair{33, true}}) {
    CMap map(width, 2, nullptr);
    CreateMapGridForMap(&map, width, 2, kCreateGridFlag, 0);
    CMapGrid* grid = CreateMapGridForMap(&map, width, 2, 0, 0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->m_bWantsSectorGraph, wants) << width;
    EXPECT_NE(grid->m_pClearanceSet, nullptr);
  }
  PendingGridUpdates::Flush();
}

struct FlattenMap {
  CMap map{4, 4, nullptr};
  CMapGrid* grid;
  FlattenMap() {
    EnsureGridTables();
    for (LONG y = 0; y <= 4; ++y)
      for (LONG x = 0; x <= 4; ++x) map.GetVertex(x, y)->fHeight = 10.0f;
    grid = new CMapGrid(&map);
  }
};

TEST(WorldGrid, FlattenUnderBuilding) {
  FlattenMap f;
  f.map.GetVertex(1, 1)->fHeight = 5.0f;  // the reference vertex
  f.map.GetVertex(2, 1)->fHeight = 5.2f;
  f.map.GetVertex(3, 3)->fHeight = 5.9f;
  TestEntity b(1);  // 2 x 2 map cells: corners (1..3, 1..3)
  FlattenUnderBuilding(f.grid, GridPos(2, 2), &b.entity);
  // Corners shared by footprint cells count once per cell: (2, 1) twice.
  const float h = (5.0f + 5.2f + 5.2f + 5.9f) / 4.0f;
  EXPECT_FLOAT_EQ(f.map.GetVertex(2, 1)->fHeight, h);  // within 0.3
  EXPECT_FLOAT_EQ(f.map.GetVertex(1, 1)->fHeight, 5.0f);
  EXPECT_FLOAT_EQ(f.map.GetVertex(3, 3)->fHeight, 5.9f);
  EXPECT_FLOAT_EQ(f.map.GetVertex(2, 2)->fHeight, 10.0f);  // more than 1 away
  EXPECT_FLOAT_EQ(b.entity.fpPos.z, h);
}

TEST(WorldGrid, FlattenKeepsAFarReference) {
  FlattenMap f;
  f.map.GetVertex(1, 1)->fHeight = 3.0f;
  TestEntity b(1);
  FlattenUnderBuilding(f.grid, GridPos(2, 2), &b.entity);
  EXPECT_FLOAT_EQ(b.entity.fpPos.z, 3.0f);
  for (LONG y = 1; y <= 3; ++y)
    for (LONG x = 1; x <= 3; ++x)
      EXPECT_FLOAT_EQ(f.map.GetVertex(x, y)->fHeight, x == 1 && y == 1 ? 3.0f : 10.0f);
}

TEST(WorldGrid, FlattenAtTheMapEdgeSkipsOutsideCorners) {
  FlattenMap f;
  f.map.GetVertex(3, 3)->fHeight = 9.9f;
  TestEntity b(2);  // 3 x 3 map cells from (3, 3): corners up to 6 on a 4 x 4 map
  FlattenUnderBuilding(f.grid, GridPos(6, 6), &b.entity);
  EXPECT_FLOAT_EQ(f.map.GetVertex(3, 3)->fHeight, b.entity.fpPos.z);
  EXPECT_FLOAT_EQ(f.map.GetVertex(4, 4)->fHeight, b.entity.fpPos.z);
  EXPECT_GT(b.entity.fpPos.z, 9.9f);
  EXPECT_LT(b.entity.fpPos.z, 10.0f);
  EXPECT_FLOAT_EQ(f.map.GetVertex(2, 2)->fHeight, 10.0f);
}

TEST(WorldGrid, FlagsKeepABuildingUnflattened) {
  for (const DWORD flags : {0u, 0x10000u, 0x20000u, 0x80000u}) {
    FlattenMap f;
    f.map.GetVertex(2, 1)->fHeight = 10.2f;
    TestEntity b(1);
    b.type.cType = 2;
    b.type.dwFlags = flags;
    b.entity.mpPos = GridPos(2, 2);
    OnBuildingPlaced(f.grid, &b.entity);
    const bool flattened = f.map.GetVertex(2, 1)->fHeight != 10.2f;
    EXPECT_EQ(flattened, flags == 0) << flags;
  }
}

}  // namespace
