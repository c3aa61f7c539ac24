// The building placement test on the small test world: the ground's slope,
// eye-tower ground, entities on the footprint, the player's own sites, the
// neighbours a building keeps away from, and the pooled queries it takes.
#include "gameserver/grid/BuildingPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

class BuildingPlacementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
  }
  void TearDown() override {
    RemoveGameMapSide();
    w.reset();
  }
  SEntityType& Building() { return w->World().Type(TT_BUILDING); }
  MapPos At(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(w->World().MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                               nullptr, 0.0f);
  }
  void SetSlope(SHORT gridX, SHORT gridY, BYTE slope) {
    w->World().Map()->GetCellSummary(gridX / 2, gridY / 2)->ucSlope = slope;
  }
  bool Place(SHORT x, SHORT y, BYTE player = 1) { return CanPlaceEntityType(&Building(), At(x, y), player, true); }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(BuildingPlacementTest, ATypeWithoutSquareBaseOrOnBuildShellStandsAnywhere) {
  SEntityType& b = Building();
  SetSlope(20, 20, 60);
  Make(TT_BUILDING, 20, 20);
  b.SquareBaseShell.reset();
  EXPECT_TRUE(Place(20, 20));
  EXPECT_TRUE(CanPlaceEntityType(&b, At(500, 500), 1, true));
  EXPECT_TRUE(CanPlaceEntityType(nullptr, At(20, 20), 1, true));
  EXPECT_TRUE(CanPlaceEntityType(&w->World().Type(TT_SOLDIER), At(20, 20), 1, true));
}

TEST_F(BuildingPlacementTest, TheSlopeLimitIs36DegreesForGroundTypes) {
  struct Case {
    BYTE slope;
    BYTE terrainIndex;
    SHORT x;
    bool placed;
  };
  const Case cases[] = {
      {35, 0, 20, true},  {36, 0, 20, false}, {90, 0, 20, false},
      // Another terrain index asks nothing of the slope; nor does a cell on
      // the first row or column.
      {36, 1, 20, true},  {36, 2, 20, true},  {36, 0, 0, true},
  };
  for (const Case& c : cases) {
    SetSlope(c.x, 20, c.slope);
    Building().cTerrainIndex = c.terrainIndex;
    MapPos pos = At(c.x, 20);
    if (c.x == 0) pos = At(20, 0), SetSlope(20, 0, c.slope);
    EXPECT_EQ(CanPlaceEntityType(&Building(), pos, 1, false), c.placed)
        << "slope " << int{c.slope} << " index " << int{c.terrainIndex} << " x " << c.x;
  }
}

TEST_F(BuildingPlacementTest, ABuildingThatNeedsAnEyeTowerStandsOnlyOnItsPlayersTowerGround) {
  Building().OnBuildShell->bNeedEyeTower = true;
  SEntityType& tower = w->World().Type(TT_TOWER);
  tower.OnBuildShell->fEyeTowerRange = 4.0f;
  EXPECT_FALSE(Place(40, 40)) << "no tower yet";
  // Player 255 is no player: the towers are not asked.
  EXPECT_TRUE(Place(40, 40, 255));
  EXPECT_TRUE(Place(40, 40, kPlacementNoPlayer));
  EXPECT_FALSE(Place(40, 40, kPlacementNoPlayer - 1));
  SEntity* own = Make(TT_TOWER, 30, 40, 1);
  ASSERT_NE(own, nullptr);
  // Its ground reaches 4.6 half cells from its centre (15.25, 20.25).
  EXPECT_TRUE(Place(38, 40)) << "3.75 half cells from the tower";
  EXPECT_FALSE(Place(40, 40)) << "4.75 half cells from the tower";
  EXPECT_FALSE(Place(60, 40)) << "15 half cells from the tower";
  EXPECT_FALSE(Place(38, 40, 2)) << "another player's tower";
  EXPECT_TRUE(IsHalfCellCoveredByEyeTowers(w->World().MapEntity()->Id, 19, 20, 1));
  EXPECT_FALSE(IsHalfCellCoveredByEyeTowers(w->World().MapEntity()->Id, 19, 20, 2));
  // A tower whose building is not finished holds no ground.
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(own);
  ASSERT_NE(part, nullptr);
  part->Flags = static_cast<BYTE>(part->Flags & ~kOnBuildCompleted);
  EXPECT_FALSE(Place(38, 40));
}

TEST_F(BuildingPlacementTest, AnEntityOnTheFootprintRefusesAndTheQueriesGoBackToThePool) {
  const int open = CAreaQuery::GetOpenCount();
  EXPECT_TRUE(Place(30, 30));
  EXPECT_EQ(CAreaQuery::GetOpenCount(), open);
  ASSERT_NE(Make(TT_TOWER, 30, 30, 2), nullptr);
  EXPECT_FALSE(Place(30, 30)) << "a square base on the footprint";
  EXPECT_EQ(CAreaQuery::GetOpenCount(), open);
  // Every refusing path gives its queries back: the neighbour test ...
  SEntity* other = Make(TT_BUILDING, 10, 10, 2);
  GarrisonHostPart* host = g_pCAOnGarrison->GetHostPart(other);
  ASSERT_NE(host, nullptr);
  host->m_eidPartner = Make(TT_SOLDIER, 50, 50, 2)->Id;
  EXPECT_FALSE(Place(19, 10));
  EXPECT_EQ(CAreaQuery::GetOpenCount(), open);
  // ... and the passing one.
  EXPECT_TRUE(Place(50, 10));
  EXPECT_EQ(CAreaQuery::GetOpenCount(), open);
}

// A caster whose spell builds at its own place gives way to that site while
// the spell tests and lays it, and to nothing else: another entity on the
// footprint still refuses, and once the spell is done the caster counts again.
TEST_F(BuildingPlacementTest, AnEntityThatGivesWayKeepsNoSiteOffWhileItDoes) {
  SEntity* caster = Make(TT_TOWER, 30, 30, 2);
  ASSERT_NE(caster, nullptr);
  ASSERT_FALSE(Place(30, 30));
  {
    const CPlacementGivesWay givesWay(caster);
    EXPECT_TRUE(Place(30, 30));
    SEntity* other = Make(TT_TOWER, 50, 30, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(Place(50, 30));
    {
      const CPlacementGivesWay inner(other);
      EXPECT_TRUE(Place(50, 30));
      EXPECT_FALSE(Place(30, 30)) << "the inner one gives way alone";
    }
    EXPECT_TRUE(Place(30, 30)) << "the outer one gives way again";
  }
  EXPECT_FALSE(Place(30, 30));
}

TEST_F(BuildingPlacementTest, ANeighbourThatReferencesAUnitKeepsABuildingFiveAway) {
  SEntity* other = Make(TT_BUILDING, 30, 30, 2);
  ASSERT_NE(other, nullptr);
  const MapPos there = other->mpPos;
  CGridShape* one = FindGridShape(0);
  EXPECT_TRUE(Place(39, 30)) << "no unit referenced";
  g_pCAOnGarrison->GetHostPart(other)->m_eidPartner = Make(TT_SOLDIER, 50, 50, 2)->Id;
  struct Case {
    SHORT x;
    bool placed;
  };
  for (const Case& c : {Case{39, false}, Case{40, true}, Case{21, false}, Case{20, true}}) {
    const float distance = SquareBaseDistance(At(c.x, 30), one, there, one);
    EXPECT_EQ(Place(c.x, 30), c.placed) << c.x << " at distance " << distance;
    EXPECT_EQ(distance < kPlacementNeighbourReach, !c.placed) << c.x;
  }
}

TEST_F(BuildingPlacementTest, UnderTheTypeFlagNeighboursGatheringKindZeroOrThreeRefuse) {
  SEntityType& mine = w->World().Type(TT_GOLDMINE);
  SEntity* source = Make(TT_GOLDMINE, 30, 30, 15);
  ASSERT_NE(source, nullptr);
  for (BYTE kind : {BYTE{0}, BYTE{1}, BYTE{2}, BYTE{3}}) {
    mine.OnHarvestShell->cResourceType = kind;
    Building().dwFlags = kTypeFlagKeepOffGatherers;
    EXPECT_EQ(Place(36, 30), kind != 0 && kind != 3) << int{kind};
    Building().dwFlags = 0;
    EXPECT_TRUE(Place(36, 30)) << int{kind};
  }
}

TEST_F(BuildingPlacementTest, ThePlayersOwnSitesRefuseAnOverlapUnlessThereIsNoPlayer) {
  // A planned tower of player 1 whose square base (5 x 5 cells) reaches
  // beyond its one-cell world footprint.
  w->World().Type(TT_TOWER).SquareBaseShell->cSizeId = 4;
  SEntity* site = w->World().Manager().CreateBuildSite(3, w->World().MapEntity(), CellPos{30, 30, 0}.ToFloat(), TT_TOWER,
                                                       1, nullptr);
  ASSERT_NE(site, nullptr);
  g_pCAOnBuild->GetUnstartedSites(1)->AddUnique(site);
  EXPECT_FALSE(Place(32, 30, 1));
  EXPECT_TRUE(Place(32, 30, 2)) << "another player's site";
  EXPECT_TRUE(Place(32, 30, 255));
  EXPECT_TRUE(Place(36, 30, 1)) << "clear of the site's base";
  // The site itself asks again before its builder lays it down.
  EXPECT_TRUE(CanPlaceEntityType(&w->World().Type(TT_TOWER), site->mpPos, 1, true));
}

// A finished building is no site being placed: standing on the very cell
// of the asked position, it refuses another of its type for every player
// (a computer player that asks for the place of its own house again).
TEST_F(BuildingPlacementTest, AFinishedBuildingOfTheTypeOnTheVeryCellRefusesAnotherThere) {
  SEntity* house = Make(TT_BUILDING, 30, 30, 1);
  ASSERT_NE(house, nullptr);
  const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(house);
  ASSERT_TRUE(part == nullptr || (part->Flags & kOnBuildCompleted) != 0);
  EXPECT_FALSE(CanPlaceEntityType(&Building(), house->mpPos, 1, true));
  EXPECT_FALSE(CanPlaceEntityType(&Building(), house->mpPos, 2, true));
  EXPECT_FALSE(CanPlaceEntityType(&Building(), house->mpPos, 255, true));
}

TEST_F(BuildingPlacementTest, TheDefaultCellQueriesAskThePlacementTest) {
  SetSlope(20, 20, 40);
  EXPECT_FALSE(GetCellTestQueries()->TypePlacementRuleAllows(&Building(), At(20, 20), 1, false));
  EXPECT_FALSE(GetCellTestQueries()->TypePlacementRuleAllows(&Building(), At(20, 20), -1, false));
  SetSlope(20, 20, 10);
  Building().OnBuildShell->bNeedEyeTower = true;
  EXPECT_FALSE(GetCellTestQueries()->TypePlacementRuleAllows(&Building(), At(20, 20), 1, false));
  EXPECT_TRUE(GetCellTestQueries()->TypePlacementRuleAllows(&Building(), At(20, 20), -1, false))
      << "no player: no towers asked";
  CMapGrid* grid = At(20, 20).GetMapGrid();
  EXPECT_FALSE(CanPlaceType(grid, At(20, 20), &Building(), 1, 3, false, true));
}

TEST_F(BuildingPlacementTest, SquareBaseDistanceIsHalfTheShapeDistanceOnOneMap) {
  CGridShape* one = FindGridShape(0);
  EXPECT_FLOAT_EQ(SquareBaseDistance(At(10, 10), one, At(20, 10), one), 0.5f * 10.0f);
  MapPos elsewhere = At(10, 10);
  elsewhere.eidMap.wId = static_cast<WORD>(elsewhere.eidMap.wId + 1);
  EXPECT_FLOAT_EQ(SquareBaseDistance(At(10, 10), one, elsewhere, one), kSquareBaseOtherMap);
}

TEST_F(BuildingPlacementTest, TheFreePlaceSearchWalksASpiralOfRadiusTen) {
  SEntity* unit = Make(TT_SOLDIER, 5, 5, 1);
  ASSERT_NE(unit, nullptr);
  CMapGrid* grid = At(40, 40).GetMapGrid();
  // A free cell: the position stays.
  MapPos pos = At(40, 40);
  ASSERT_TRUE(FindFreePositionNear(unit, &pos));
  EXPECT_EQ(pos.sp.x, 40);
  EXPECT_EQ(pos.sp.y, 40);
  // Everything within ten cells blocked but one cell ten to the east.
  for (SHORT y = 28; y <= 52; ++y)
    for (SHORT x = 28; x <= 52; ++x) SetCellCode(grid, x, y, 2, 0);
  SetCellCode(grid, 50, 40, 0, 0);
  pos = At(40, 40);
  ASSERT_TRUE(FindFreePositionNear(unit, TT_SOLDIER, &pos));
  EXPECT_EQ(pos.sp.x, 50);
  EXPECT_EQ(pos.sp.y, 40);
  EXPECT_FLOAT_EQ(pos.fp.x, At(50, 40).fp.x);
  // Eleven cells away is beyond the search: nothing found, nothing moved.
  SetCellCode(grid, 50, 40, 2, 0);
  SetCellCode(grid, 51, 40, 0, 0);
  pos = At(40, 40);
  EXPECT_FALSE(FindFreePositionNear(unit, TT_SOLDIER, &pos));
  EXPECT_EQ(pos.sp.x, 40);
}

}  // namespace

// Every cell of the map asked for three types on a crowded corner: the
// answers of the placement test are pinned bit for bit, so that a faster
// form of it cannot answer differently anywhere.
TEST_F(BuildingPlacementTest, TheAnswersOverEveryCellOfACrowdedMapStayPinned) {
  // A tower whose square base (5 x 5) reaches beyond its one-cell footprint.
  w->World().Type(TT_TOWER).SquareBaseShell->cSizeId = 4;
  for (SHORT i = 0; i < 6; ++i) ASSERT_NE(Make(TT_BUILDING, static_cast<SHORT>(20 + 7 * i), 24, 1), nullptr);
  SEntity* held = Make(TT_BUILDING, 34, 40, 2);
  ASSERT_NE(held, nullptr);
  g_pCAOnGarrison->GetHostPart(held)->m_eidPartner = Make(TT_SOLDIER, 70, 70, 2)->Id;
  ASSERT_NE(Make(TT_TOWER, 50, 44, 2), nullptr);
  w->World().Type(TT_GOLDMINE).OnHarvestShell->cResourceType = 0;
  for (SHORT i = 0; i < 4; ++i) {
    ASSERT_NE(Make(TT_GOLDMINE, static_cast<SHORT>(16 + 9 * i), 52, 15), nullptr);
    ASSERT_NE(Make(TT_TREE, static_cast<SHORT>(20 + 9 * i), 60, 15), nullptr);
  }
  for (SHORT i = 0; i < 12; ++i)
    ASSERT_NE(Make(i % 2 == 0 ? TT_WORKER : TT_SOLDIER, static_cast<SHORT>(18 + 3 * i), 32, 1), nullptr);
  SEntity* site = w->World().Manager().CreateBuildSite(3, w->World().MapEntity(), CellPos{60, 30, 0}.ToFloat(),
                                                       TT_TOWER, 1, nullptr);
  ASSERT_NE(site, nullptr);
  g_pCAOnBuild->GetUnstartedSites(1)->AddUnique(site);
  SetSlope(40, 70, 50);
  const CMapGrid* grid = At(0, 0).GetMapGrid();
  ASSERT_NE(grid, nullptr);
  const SHORT columns = static_cast<SHORT>(std::min<DWORD>(grid->m_dwColumns, 96));
  const SHORT rows = static_cast<SHORT>(std::min<DWORD>(grid->m_dwRows, 96));
  struct Case {
    WORD type;
    DWORD flags;
    bool ownShapes;
    BYTE player;
    unsigned placed;
    unsigned hash;
  };
  const Case cases[] = {
      {TT_BUILDING, 0, true, 1, 8787u, 433185934u},
      {TT_BUILDING, kTypeFlagKeepOffGatherers, false, 1, 7721u, 3183898910u},
      {TT_TOWER, 0, true, 1, 8608u, 1187514245u},
      {TT_TOWER, 0, true, kPlacementNoPlayer, 8688u, 3255703945u},
  };
  const int open = CAreaQuery::GetOpenCount();
  // Alone, and all four cases within one placement search, which keeps the
  // neighbours' marks from case to case.
  for (const bool inSearch : {false, true}) {
    std::optional<CPlacementSearch> search;
    if (inSearch) search.emplace();
    for (const Case& c : cases) {
      SEntityType& type = w->World().Type(c.type);
      const DWORD flags = type.dwFlags;
      type.dwFlags = c.flags;
      unsigned placed = 0;
      unsigned hash = 2166136261u;
      for (SHORT y = 0; y < rows; ++y)
        for (SHORT x = 0; x < columns; ++x) {
          const bool answer = CanPlaceEntityType(&type, At(x, y), c.player, c.ownShapes);
          placed += answer ? 1u : 0u;
          hash = (hash ^ (answer ? 1u : 0u)) * 16777619u;
        }
      type.dwFlags = flags;
      EXPECT_EQ(placed, c.placed) << c.type << " flags " << c.flags << " player " << int{c.player} << " " << inSearch;
      EXPECT_EQ(hash, c.hash) << c.type << " flags " << c.flags << " player " << int{c.player} << " " << inSearch;
      EXPECT_EQ(CAreaQuery::GetOpenCount(), open);
    }
    EXPECT_EQ(CPlacementSearch::Current(), search ? &*search : nullptr);
  }
  EXPECT_EQ(CPlacementSearch::Current(), nullptr);
}
