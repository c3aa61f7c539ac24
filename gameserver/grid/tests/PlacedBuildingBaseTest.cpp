/*
 * Checks that OnBuildingPlaced paints the building base of an entity's type onto the terrain of
 * the level the entity stands in. The fixture registers a base under a type id, attaches it to the
 * type and points an entity at that type and at the test world. The tests then read vertex weights
 * before and after the call, first with all conditions met and then with one broken at a time.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/tests/TerrainTestTable.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr DWORD kPlacedBaseTypeId = 5101;

// A building of the test world's level as the terrain sees it: kind 2,
// OnBuild data and a type with a building base of three cells on the
// slot-3 terrain.
struct PlacedBuildingBaseTest : ::testing::Test {
  void SetUp() override {
    EnsureShapeTable();
    // The base table is global, so it is emptied here and in TearDown to keep one run's item out
    // of the next.
    g_BuildingBases.Clear();
    world = std::make_unique<CTestWorld>();
    type.etiIndex.dwUniqueId = kPlacedBaseTypeId;
    type.cType = 2;
    type.OnBuildShell = std::make_unique<OnBuildShell>();
    SBuildingBaseItem* item = g_BuildingBases.Append(kPlacedBaseTypeId);
    // Cell (1, 1) is left out on purpose: its vertex must stay at 0, which shows that the listed
    // cells are laid and not their bounding square.
    item->aSeasons[0].aLists[0].Cells = {{0, 0}, {1, 0}, {0, 1}};
    item->aSeasons[0].aLists[0].TerrainType = 0;
    types.resize(2);
    // The type has to be in its final place before the bases are assigned, since the entity keeps
    // a pointer to this element; resizing the vector later could leave that pointer dangling.
    types[1] = std::move(type);
    g_BuildingBases.AssignBuildingBases(types.data(), 2, 0);
    terrain = world->Map()->m_pTerrain;
    ASSERT_NE(terrain, nullptr);
    terrain->FillWithTerrain(table.Get(kTestTerrainGrass));
    terrain->RebuildAll();
    entity.Id.kind = 2;
    entity.pType = &types[1];
    // The slot holds the address of a plain int member, not an allocated object, and TearDown
    // empties it again.
    entity.apData[ED_ONBUILD] = &onBuildData;
    entity.pWorldPlace = GetEntityWorld(world->MapEntity());
    entity.fpPos = {20.0f, 30.0f, 0.0f};
  }
  void TearDown() override {
    entity.apData[ED_ONBUILD] = nullptr;
    g_BuildingBases.Clear();
    world.reset();
  }
  // The slot-3 weight of a vertex.
  float Weight(LONG x, LONG y) { return terrain->GetVertex(x, y)->afOverlay[1]; }

  CTerrainTestTable table;
  std::unique_ptr<CTestWorld> world;
  SEntityType type;
  std::vector<SEntityType> types;
  SEntity entity;
  int onBuildData = 0;
  // Borrowed from the current world's map, so SetUp has to fetch it again whenever it builds a new
  // world.
  CTerrain* terrain = nullptr;
};

TEST_F(PlacedBuildingBaseTest, APlacedBuildingLaysItsBaseOnItsLevelsTerrain) {
  ASSERT_EQ(world->Map(), GetPlacementMap(GetEntityWorld(world->MapEntity())));
  for (const DWORD state : {TERRAIN_STATE_READY, TERRAIN_STATE_COMPOSING}) {
    terrain->m_dwState = state;
    EXPECT_EQ(Weight(10, 15), 0.0f);
    OnBuildingPlaced(nullptr, &entity);
    // The origin is half the position: vertex (10, 15).
    EXPECT_EQ(Weight(10, 15), 1.0f) << state;
    EXPECT_EQ(Weight(11, 15), 1.0f) << state;
    EXPECT_EQ(Weight(10, 16), 1.0f) << state;
    EXPECT_EQ(Weight(11, 16), 0.0f) << state;
    EXPECT_TRUE(world->Map()->m_bChanged);
    // Applying the same base with weight -1 takes the 1 back to 0, so the next state starts from
    // the bare terrain that the first check of the loop expects.
    terrain->ApplyAndFlush(&entity, 1, -1.0f, 1);
    EXPECT_EQ(Weight(10, 15), 0.0f);
  }
}

TEST_F(PlacedBuildingBaseTest, NoBaseWithoutOnBuildDataALiveLevelOrAReadyTerrain) {
  struct Case {
    const char* what;
    void (*change)(PlacedBuildingBaseTest&);
  };
  const Case cases[] = {
      {"no OnBuild data", [](PlacedBuildingBaseTest& t) { t.entity.apData[ED_ONBUILD] = nullptr; }},
      {"no level", [](PlacedBuildingBaseTest& t) { t.entity.pWorldPlace = nullptr; }},
      {"terrain filling", [](PlacedBuildingBaseTest& t) { t.terrain->m_dwState = TERRAIN_STATE_FILLING; }},
      {"kind 4", [](PlacedBuildingBaseTest& t) { t.types[1].cType = 4; }},
  };
  for (const Case& c : cases) {
    // The framework has already run SetUp once, so each case tears down first and rebuilds;
    // otherwise the conditions broken by earlier cases would add up and hide which one stopped the
    // base.
    TearDown();
    SetUp();
    c.change(*this);
    OnBuildingPlaced(nullptr, &entity);
    EXPECT_EQ(Weight(10, 15), 0.0f) << c.what;
  }
}

}  // namespace
