// The game's entity-grid access over the levels' world grids: what it
// answers of a level's world record, of the entities in its chains and of
// the level's map, and what it answers of anything else.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/map/Map.h"
#include "world/worldgrid/GameEntityGrid.h"
#include "world/worldgrid/tests/WorldGridFixture.h"

namespace {

class GameEntityGridTest : public WorldGridFixture {
 protected:
  void SetUp() override {
    WorldGridFixture::SetUp();
    InstallGameEntityGrid();
  }
  void TearDown() override {
    RemoveGameEntityGrid();
    WorldGridFixture::TearDown();
  }
  CGameEntityGrid& Access() { return GetGameEntityGrid(); }
  SWorld* Level() { return grid->GetWorldRecord(); }
};

TEST_F(GameEntityGridTest, ALevelsWorldRecordAnswersItsSizeRectangleAndChains) {
  SEntity* hall = Place(TT_BUILDING, 21.0f, 21.0f);  // 2 x 2 world cells
  LONG width = 0;
  LONG height = 0;
  ASSERT_TRUE(Access().GetWorldSize(Level(), &width, &height));
  EXPECT_EQ(width, kTestMapSize);
  EXPECT_EQ(height, kTestMapSize);
  SCellRect rect{-1, -1, -1, -1};
  ASSERT_TRUE(Access().GetWorldRect(Level(), &rect));
  EXPECT_EQ(rect.x0, 0);
  EXPECT_EQ(rect.y0, 0);
  EXPECT_EQ(rect.x1, kTestMapSize);
  EXPECT_EQ(rect.y1, kTestMapSize);
  EXPECT_TRUE(Level()->eidBaseMap.SameEntity(world.MapEntity()->Id));
  EXPECT_EQ(Access().GetPlacementMap(Level()), world.Map());
  // Every cell the footprint covers has the hall in its chain, as cell and
  // as bucket; the cells around it and outside the level have none.
  int covered = 0;
  for (LONG y = 8; y <= 12; ++y)
    for (LONG x = 8; x <= 12; ++x) {
      const SCellNode* cell = Access().GetCellChain(Level(), x, y);
      EXPECT_EQ(cell, Access().GetBucketChain(Level(), x, y));
      EXPECT_EQ(cell, grid->GetChainHead(x, y));
      if (cell == nullptr) continue;
      EXPECT_EQ(cell->pEntity, hall);
      ++covered;
    }
  EXPECT_EQ(covered, 4);
  for (const auto& [x, y] : {std::pair<LONG, LONG>{-1, 0}, {0, -1}, {kTestMapSize, 0}, {0, kTestMapSize}})
    EXPECT_EQ(Access().GetCellChain(Level(), x, y), nullptr) << x << "," << y;
}

TEST_F(GameEntityGridTest, ARecordOfNoLevelAnswersNothing) {
  Place(TT_BUILDING, 21.0f, 21.0f);
  SWorld stray;
  stray.eidBaseMap = world.MapEntity()->Id;
  LONG width = -1;
  LONG height = -1;
  SCellRect rect{-1, -1, -1, -1};
  for (SWorld* w : {&stray, static_cast<SWorld*>(nullptr)}) {
    EXPECT_FALSE(Access().GetWorldSize(w, &width, &height));
    EXPECT_FALSE(Access().GetWorldRect(w, &rect));
    EXPECT_EQ(Access().GetCellChain(w, 10, 10), nullptr);
    EXPECT_EQ(Access().GetBucketChain(w, 10, 10), nullptr);
    EXPECT_EQ(Access().GetPlacementMap(w), nullptr);
    EXPECT_EQ(Access().GetGroundHeight(w, 20.0f, 20.0f), 0.0f);
  }
  EXPECT_EQ(width, -1);
  EXPECT_EQ(rect.x0, -1);
}

// While the game's access is installed, an entity's world is the record of
// the level it lies on (a map entity: its own); taken out, or the level
// gone, no entity has one.
TEST_F(GameEntityGridTest, EntitiesAnswerTheirLevelsRecordOnlyWhileTheAccessIsInstalled) {
  SEntity* hall = Place(TT_BUILDING, 21.0f, 21.0f);
  SEntity* loose = world.Spawn(TT_SOLDIER, 0, 5, 5);  // on no level
  IWorldAccess* access = GetWorldAccess();
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->GetWorld(hall), Level());
  EXPECT_EQ(access->GetWorld(world.MapEntity()), Level());
  EXPECT_EQ(hall->mpPos.GetWorld(), Level());
  EXPECT_EQ(access->GetWorld(loose), nullptr);
  RemoveGameEntityGrid();
  EXPECT_EQ(access->GetWorld(hall), nullptr);
  EXPECT_EQ(hall->mpPos.GetWorld(), nullptr);
  InstallGameEntityGrid();
  EXPECT_EQ(access->GetWorld(hall), Level());
  // Another access in its place: the entity table answers no world.
  CGameEntityGrid other;
  SetEntityGridAccess(&other);
  EXPECT_EQ(access->GetWorld(hall), nullptr);
  InstallGameEntityGrid();
  AWorld::DeleteWorld(world.MapEntity());
  grid = nullptr;
  EXPECT_EQ(access->GetWorld(hall), nullptr);
  EXPECT_EQ(access->GetWorld(world.MapEntity()), nullptr);
}

TEST_F(GameEntityGridTest, FoundFlagsArePerEntityAndANewGameStartsWithoutAny) {
  SEntity* a = Place(TT_SOLDIER, 11.0f, 11.0f);
  SEntity* b = Place(TT_SOLDIER, 13.0f, 11.0f);
  *Access().GetFoundFlags(a) = 0x01;
  EXPECT_EQ(*Access().GetFoundFlags(b), 0);
  EXPECT_EQ(*Access().GetFoundFlags(a), 0x01);
  SEntity outside;
  *Access().GetFoundFlags(&outside) = 0x02;
  EXPECT_EQ(*Access().GetFoundFlags(&outside), 0x02);
  EXPECT_EQ(*Access().GetFoundFlags(a), 0x01);
  InstallGameEntityGrid();
  EXPECT_EQ(*Access().GetFoundFlags(a), 0);
  EXPECT_EQ(*Access().GetFoundFlags(&outside), 0);
}

TEST_F(GameEntityGridTest, FootprintShellsAndTypeShapesComeFromTheType) {
  SEntityType& building = world.Type(TT_BUILDING);
  building.OnWorldShell->iWidth = 3;
  building.OnWorldShell->iHeight = 5;
  building.SquareBaseShell->cSizeId = 99;
  building.SquareBaseShell->iWidth = 6;
  building.SquareBaseShell->iHeight = 7;
  world.Type(TT_SOLDIER).OnWorldShell.reset();
  SEntity* hall = Place(TT_BUILDING, 21.0f, 21.0f);
  SEntity* soldier = Place(TT_SOLDIER, 11.0f, 11.0f);
  struct SShellCase {
    SEntity* entity;
    int kind;
    bool has;
    BYTE sizeId;
    LONG width;
    LONG height;
  };
  const SShellCase cases[] = {
      {hall, 1, true, 99, 6, 7}, {hall, 2, true, 1, 3, 5},       {hall, 0, false, 0, 0, 0},
      {hall, 3, false, 0, 0, 0}, {soldier, 2, false, 0, 0, 0},  // no OnWorld shell
  };
  for (const SShellCase& c : cases) {
    BYTE sizeId = 0;
    LONG width = 0;
    LONG height = 0;
    ASSERT_EQ(Access().GetFootprintShell(c.entity, c.kind, &sizeId, &width, &height), c.has) << c.kind;
    EXPECT_EQ(sizeId, c.sizeId) << c.kind;
    EXPECT_EQ(width, c.width) << c.kind;
    EXPECT_EQ(height, c.height) << c.kind;
  }
  EXPECT_EQ(Access().GetEntityTypeShape(&building), 1);
  EXPECT_EQ(Access().GetEntityTypeShape(&world.Type(TT_SOLDIER)), -1);
  EXPECT_EQ(Access().GetEntityTypeShape(nullptr), -1);
  // The placement: the map position and the footprint the chains hold.
  MapPos pos;
  CGridShape* shape = nullptr;
  ASSERT_TRUE(Access().GetOnWorldPlacement(hall, &pos, &shape));
  EXPECT_EQ(shape, GetOnWorld(hall)->m_pFootprint);
  EXPECT_TRUE(pos.eidMap.SameEntity(hall->mpPos.eidMap));
  SEntity* bare = world.Spawn(TT_SOLDIER, 0, 5, 5);
  EXPECT_FALSE(Access().GetOnWorldPlacement(bare, &pos, &shape));
  EXPECT_TRUE(Access().HasMoveData(soldier) == (soldier->apData[ED_MOVE] != nullptr));
  EXPECT_FALSE(Access().HasMoveData(hall));
}

TEST_F(GameEntityGridTest, CellSummariesAreReadInsideTheMapOnly) {
  CMap* map = world.Map();
  ASSERT_NE(map->m_pCellSummaries, nullptr);
  map->RecalcCells(nullptr, nullptr);
  const LONG last = kTestMapSize * kTestMapSize - 1;
  map->m_pCellSummaries[last].ucSlope = 7;
  map->m_pCellSummaries[last].fAvgHeight = 2.5f;
  map->m_pCellSummaries[0].ucSlope = 3;
  EXPECT_EQ(Access().GetCellSlope(map, last), 7);
  EXPECT_EQ(Access().GetCellSlope(map, 0), 3);
  EXPECT_EQ(Access().GetCellSlope(map, last + 1), 0);
  EXPECT_EQ(Access().GetCellSlope(map, -1), 0);
  EXPECT_EQ(Access().GetCellSlope(nullptr, 0), 0);
  EXPECT_EQ(Access().GetCellAverageHeight(map, kTestMapSize - 1, kTestMapSize - 1), 2.5f);
  EXPECT_EQ(Access().GetCellAverageHeight(map, kTestMapSize, 0), 0.0f);
  EXPECT_EQ(Access().GetCellAverageHeight(map, 0, kTestMapSize), 0.0f);
  EXPECT_EQ(Access().GetCellAverageHeight(map, -1, 0), 0.0f);
  EXPECT_EQ(Access().GetCellAverageHeight(nullptr, 0, 0), 0.0f);
  // The fixture's ground lies at height 1 everywhere; wall points are in
  // twice the ground's units.
  EXPECT_FLOAT_EQ(Access().GetGroundHeight(Level(), 20.0f, 30.0f), 1.0f);
  const Vec3 ground = Access().GetViewGroundPoint(Level(), 0, {20.0f, 30.0f, 0.0f});
  EXPECT_FLOAT_EQ(ground.x, 10.0f);
  EXPECT_FLOAT_EQ(ground.y, 15.0f);
  EXPECT_FLOAT_EQ(ground.z, 0.5f);
}

}  // namespace
