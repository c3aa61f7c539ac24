// The game's own answers to the bases' questions, on a small map of the
// world tests with the game server's grids and path finder: the reach of a
// path query (stopped by a wall, ended by its visit), the known-base search
// through it, the path towards an enemy base and the front point on it, the
// ring around a site, the sides of a member, the foundation kinds and
// building groups, the type records' marks, and the debug selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ai/analysis/AITypeInfo.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/tests/TestWorld.h"

namespace {

// The tests' world of 64 x 64 map cells; a path query's cost counts map
// cells.
constexpr BYTE kAnswersOwn = 1;
constexpr BYTE kAnswersEnemy = 2;

class AIBaseGameAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGridTables();
    NGameServerGlobals::Init();
    if (g_MoveClasses.pClasses == nullptr) InitMoveClasses();
    world = std::make_unique<CTestWorld>(std::vector<int>{0, kAnswersOwn, kAnswersEnemy});
    InstallGameMapSide();
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    for (CWorldAttribute* attribute : GetWorldAttributes())
      if (attribute->GetMapEntity() == world->MapEntity()) grid = attribute;
    ASSERT_NE(grid, nullptr);
    player = std::make_unique<CAIPlayer>(kAnswersOwn, nullptr, nullptr);
    bases = AIGetBaseList(player.get());
    ASSERT_NE(bases, nullptr);
    g_aPlayerRecords[kAnswersOwn].aucRelations[kAnswersEnemy] = kRelationEnemy;
    g_aPlayerRecords[kAnswersEnemy].aucRelations[kAnswersOwn] = kRelationEnemy;
    AISetBaseFacts(nullptr);
    facts = &AIGetBaseFacts();
  }
  void TearDown() override {
    g_aPlayerRecords[kAnswersOwn].aucRelations[kAnswersEnemy] = 0;
    g_aPlayerRecords[kAnswersEnemy].aucRelations[kAnswersOwn] = 0;
    g_pfnDebugSelectedEntity = nullptr;
    player.reset();
    for (SEntity* e : entities) CAOnWorld::DeleteOnWorldData(e);
    RemoveGameMapSide();
    world.reset();
    NGameServerGlobals::Release();
  }

  // An entity of the type at the map cell, on the world grid as the game
  // places it, its record bound and set up.
  SEntity* Spawn(WORD type, BYTE owner, SHORT x, SHORT y) {
    SEntity* e = world->Spawn(type, owner, x, y);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) return nullptr;
    CAOnWorld::CreateOnWorldData(e, grid);
    e->pWorldPlace = grid;
    CAOnWorld::SetEntityPos(e, e->mpPos);
    entities.push_back(e);
    if (SAIEntity* record = player->GetEntityRecord(e)) {
      record->Bind(player.get(), e);
      if (record->apElements[eAIElementConstruction] == nullptr && type == TT_BUILDING)
        record->apElements[eAIElementConstruction] = AICreateBuildingElement(*player, *record, e);
    }
    return e;
  }
  // The grid cell (x, y) of the map.
  MapPos Grid(SHORT x, SHORT y) const {
    MapPos pos;
    pos.FromCell(world->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  // The map grid's side in cells.
  LONG Side() const {
    SMapGridInfo info;
    IWorldAccess* access = GetWorldAccess();
    CMapGrid* map = Grid(0, 0).GetMapGrid();
    return access != nullptr && map != nullptr && access->GetMapGridInfo(map, &info) ? info.width : 0;
  }
  // Terrain that no walker passes over the grid cells of the rectangle
  // (-1: to the map's far side).
  void Wall(LONG x0, LONG y0, LONG x1, LONG y1) {
    CMapGrid* map = Grid(0, 0).GetMapGrid();
    ASSERT_NE(map, nullptr);
    if (x1 < 0) x1 = Side() - 1;
    if (y1 < 0) y1 = Side() - 1;
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x)
        for (int layer = 0; layer < 2; ++layer) SetCellCode(map, x, y, 2, layer);
    PendingGridUpdates::Flush();
  }
  // The entities a reach query from the position meets, in order.
  std::vector<SEntity*> Reached(const MapPos& from, SEntity* fromEntity, float range, size_t stopAfter = 0) {
    struct SSeen {
      std::vector<SEntity*> entities;
      size_t stopAfter;
    } seen{{}, stopAfter};
    facts->pfnReachQuery(
        from, fromEntity, player.get(), range, 2,
        [](SEntity* entity, float, void* context) {
          auto& s = *static_cast<SSeen*>(context);
          if (std::find(s.entities.begin(), s.entities.end(), entity) == s.entities.end())
            s.entities.push_back(entity);
          return s.stopAfter != 0 && s.entities.size() >= s.stopAfter;
        },
        &seen);
    return seen.entities;
  }
  static bool Has(const std::vector<SEntity*>& list, const SEntity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
  }

  std::unique_ptr<CTestWorld> world;
  CWorldAttribute* grid = nullptr;
  std::unique_ptr<CAIPlayer> player;
  CAIP_BaseList* bases = nullptr;
  const SAIBaseFacts* facts = nullptr;
  std::vector<SEntity*> entities;
};

TEST_F(AIBaseGameAnswers, TheReachQueryMeetsWhatItWalksToWithinItsRangeAndNotPastAWall) {
  SEntity* hall = Spawn(TT_BUILDING, kAnswersOwn, 20, 20);
  SEntity* near = Spawn(TT_SOLDIER, kAnswersOwn, 26, 20);
  SEntity* far = Spawn(TT_SOLDIER, kAnswersOwn, 56, 20);
  SEntity* walled = Spawn(TT_SOLDIER, kAnswersOwn, 20, 32);
  std::vector<SEntity*> met = Reached(hall->mpPos, hall, 30.0f);
  EXPECT_TRUE(Has(met, hall));
  EXPECT_TRUE(Has(met, near));
  EXPECT_TRUE(Has(met, walled));
  EXPECT_FALSE(Has(met, far));
  // A wall across the map between the hall and the walled soldier.
  Wall(0, 27, -1, 28);
  met = Reached(hall->mpPos, hall, 30.0f);
  EXPECT_TRUE(Has(met, near));
  EXPECT_FALSE(Has(met, walled));
  // Without the entity, from the position alone.
  EXPECT_TRUE(Has(Reached(Grid(40, 20), nullptr, 30.0f), near));
  EXPECT_FALSE(Has(Reached(Grid(40, 20), nullptr, 30.0f), walled));
  // A visit that answers true ends the query.
  EXPECT_EQ(Reached(hall->mpPos, hall, 30.0f, 1).size(), 1u);
}

TEST_F(AIBaseGameAnswers, TheKnownBaseSearchWalksToTheNearestBuildingOfTheRelation) {
  SEntity* enemyHall = Spawn(TT_BUILDING, kAnswersEnemy, 40, 20);
  ASSERT_EQ(bases->GetEnemyBases().size(), 1u);
  CAIP_BaseEnemy* known = bases->GetEnemyBases()[0];
  EXPECT_EQ(known->GetMemberCount(), 1u);
  // A building 5 map cells away joins the known base.
  Spawn(TT_BUILDING, kAnswersEnemy, 45, 20);
  EXPECT_EQ(bases->GetEnemyBases().size(), 1u);
  EXPECT_EQ(known->GetMemberCount(), 2u);
  // Half the query's cost to the first building met.
  float distance = 0.0f;
  EXPECT_EQ(bases->KnownBaseNear(kRelationEnemy, Grid(55, 20), 20.0f, &distance), known);
  EXPECT_GT(distance, 2.0f);
  EXPECT_LT(distance, 5.0f);
  // Behind a wall the buildings are not met.
  Wall(48, 0, 49, -1);
  EXPECT_EQ(bases->KnownBaseNear(kRelationEnemy, Grid(55, 20), 20.0f, &distance), nullptr);
  EXPECT_FLOAT_EQ(distance, 99999.0f);
  (void)enemyHall;
}

// The game's reach query, each entity it hands out counted.
struct SAICountedReach {
  static inline int met = 0;
  static inline bool (*visit)(SEntity*, float, void*) = nullptr;
  static bool Visit(SEntity* entity, float value, void* context) {
    ++met;
    return visit(entity, value, context);
  }
  static void Query(const MapPos& from, SEntity* fromEntity, CAIPlayer* player, float range, BYTE mode,
                    bool (*v)(SEntity*, float, void*), void* context) {
    visit = v;
    AIGetGameBaseFacts().pfnReachQuery(from, fromEntity, player, range, mode, &Visit, context);
  }
};

TEST_F(AIBaseGameAnswers, TheKnownBaseSearchMeetsManyEntitiesFirstAndEverySearchStartsAfresh) {
  Spawn(TT_BUILDING, kAnswersEnemy, 40, 20);
  ASSERT_EQ(bases->GetEnemyBases().size(), 1u);
  CAIP_BaseEnemy* known = bases->GetEnemyBases()[0];
  // 80 of the player's own units on the far side of the start, nearer to it
  // than the enemy's building: every search meets more than 62 entities
  // before the building, each search with its own list of those it met.
  for (int i = 0; i < 80; ++i)
    Spawn(TT_SOLDIER, kAnswersOwn, static_cast<SHORT>(57 + i % 8), static_cast<SHORT>(15 + i / 8));
  SAIBaseFacts counted = AIGetGameBaseFacts();
  counted.pfnReachQuery = &SAICountedReach::Query;
  AISetBaseFacts(&counted);
  for (int search = 0; search < 3; ++search) {
    SAICountedReach::met = 0;
    float distance = 0.0f;
    EXPECT_EQ(bases->KnownBaseNear(kRelationEnemy, Grid(55, 20), 20.0f, &distance), known) << search;
    EXPECT_GE(SAICountedReach::met, 63) << search;
    EXPECT_GT(distance, 5.0f) << search;
    EXPECT_LT(distance, 10.0f) << search;
  }
  AISetBaseFacts(nullptr);
}

TEST_F(AIBaseGameAnswers, ThePathTowardsTheEnemyBaseGivesTheFrontPointBeyond5OfTheMainBuilding) {
  SEntity* hall = Spawn(TT_BUILDING, kAnswersOwn, 10, 32);
  CAIP_Base* base = bases->CreateBase("B", hall->mpPos, 0);
  base->AddMember(bases->FindBuilding(player->GetEntityRecord(hall))->GetMember());
  MapPos front;
  bases->GetFrontPoint(&front, base);
  EXPECT_TRUE(front.Equals(hall->mpPos));
  SEntity* enemy = Spawn(TT_BUILDING, kAnswersEnemy, 52, 32);
  ASSERT_EQ(bases->GetEnemyBases().size(), 1u);
  std::vector<MapPos> nodes;
  MapPos to;
  bases->GetEnemyBases()[0]->GetMapPos(&to);
  ASSERT_TRUE(facts->pfnPathNodes(hall->mpPos, to, enemy, player.get(), &nodes));
  EXPECT_GT(nodes.size(), 1u);
  bases->GetFrontPoint(&front, base);
  EXPECT_FALSE(front.Equals(hall->mpPos));
  // Beyond 5.0 of the main building, on the way to the enemy.
  EXPECT_GT(xmCellDistance(front.sp, hall->mpPos.sp), kAIFrontPointReach);
  EXPECT_GT(front.sp.x, hall->mpPos.sp.x);
  // Walled off: no path, the base's position.
  Wall(30, 0, 31, -1);
  EXPECT_FALSE(facts->pfnPathNodes(hall->mpPos, to, enemy, player.get(), &nodes));
  bases->GetFrontPoint(&front, base);
  EXPECT_TRUE(front.Equals(hall->mpPos));
}

TEST_F(AIBaseGameAnswers, TheRingAroundASiteMustBeWalkableExceptTheExcludedSites) {
  const SEntityType* type = &world->Type(TT_BUILDING);
  const MapPos site = Grid(40, 40);
  EXPECT_TRUE(facts->pfnRingPassable(type, site, kAISiteRingReach, nullptr));
  // A wall cell right beside the footprint closes the ring, unless it is an
  // excluded site; one 4 cells out of the footprint does not.
  CGridShape* shape = GetEntityTypeShape(type);
  const LONG edge = shape != nullptr ? shape->iMaxX : 0;
  Wall(40 + edge + 4, 40, 40 + edge + 4, 40);
  EXPECT_TRUE(facts->pfnRingPassable(type, site, kAISiteRingReach, nullptr));
  Wall(40 + edge + 2, 40, 40 + edge + 2, 40);
  EXPECT_FALSE(facts->pfnRingPassable(type, site, kAISiteRingReach, nullptr));
  const std::vector<MapPos> excluded = {Grid(static_cast<SHORT>(40 + edge + 2), 40)};
  EXPECT_TRUE(facts->pfnRingPassable(type, site, kAISiteRingReach, &excluded));
  // A cell that a building's footprint holds closes it; one that a unit
  // stands on does not (the unit makes room).
  const MapPos other = Grid(20, 50);
  SMapGridCell* cell = other.GetMapGrid()->GetCell(0, 20 + edge + 1, 50);
  ASSERT_NE(cell, nullptr);
  SEntity* soldier = Spawn(TT_SOLDIER, kAnswersOwn, static_cast<SHORT>(20 + edge + 1), 50);
  SEntity* tower = Spawn(TT_TOWER, kAnswersOwn, 2, 2);
  // The world has no movement controller: the soldier's movement data is a
  // stand-in that only says it has some.
  static BYTE s_MoveStandIn = 0;
  soldier->apData[ED_MOVE] = &s_MoveStandIn;
  cell->pOccupant = soldier;
  EXPECT_TRUE(facts->pfnRingPassable(type, other, kAISiteRingReach, nullptr));
  soldier->apData[ED_MOVE] = nullptr;
  cell->pOccupant = tower;
  EXPECT_FALSE(facts->pfnRingPassable(type, other, kAISiteRingReach, nullptr));
  cell->pOccupant = nullptr;
}

TEST_F(AIBaseGameAnswers, AMembersFourSidesLieClearOfItAndTheFirstSoundOneIsTheBasesPlace) {
  SEntity* hall = Spawn(TT_BUILDING, kAnswersOwn, 32, 32);
  const SEntityType* type = &world->Type(TT_BUILDING);
  MapPos sides[4];
  for (int side = 0; side < 4; ++side) {
    ASSERT_TRUE(facts->pfnMemberSide(hall, type, side, &sides[side])) << side;
    // Clear of the member's footprint by the lane, and sound on an empty map.
    EXPECT_GE(facts->pfnFootprintDistance(type, sides[side], hall), 3.0f) << side;
    EXPECT_TRUE(bases->CheckBuildingSite(sides[side], type, nullptr, false)) << side;
  }
  EXPECT_GT(sides[0].sp.y, hall->mpPos.sp.y);
  EXPECT_GT(sides[1].sp.x, hall->mpPos.sp.x);
  EXPECT_LT(sides[2].sp.y, hall->mpPos.sp.y);
  EXPECT_LT(sides[3].sp.x, hall->mpPos.sp.x);
  EXPECT_FALSE(facts->pfnMemberSide(hall, type, 4, &sides[0]));
  CAIP_Base* base = bases->CreateBase("B", hall->mpPos, 0);
  base->AddMember(bases->FindBuilding(player->GetEntityRecord(hall))->GetMember());
  MapPos out;
  ASSERT_TRUE(base->FindPlacement(&out, type));
  EXPECT_TRUE(out.Equals(sides[0]));
  // Side 0's ring closed: side 1.
  Wall(sides[0].sp.x, sides[0].sp.y + 1, sides[0].sp.x, sides[0].sp.y + 1);
  ASSERT_TRUE(base->FindPlacement(&out, type));
  EXPECT_TRUE(out.Equals(sides[1]));
  // A member of an excluded type offers no side.
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player.get());
  ASSERT_NE(info, nullptr);
  info->GetTypeRecord(type, true)->ucExcluded = 1;
  EXPECT_FALSE(base->FindPlacement(&out, type));
}

TEST_F(AIBaseGameAnswers, APlaceIsFoundBesideAMemberFirstAndByTheAreaSearchForAnAdmittedType) {
  world->Type(TT_BUILDING).dwFlags |= kAIMainBuildingFlag;
  SEntity* hall = Spawn(TT_BUILDING, kAnswersOwn, 32, 32);
  CAIP_Base* base = bases->CreateBase("B", hall->mpPos, 0);
  base->AddMember(bases->FindBuilding(player->GetEntityRecord(hall))->GetMember());
  const SEntityType* type = &world->Type(TT_TOWER);
  MapPos side;
  ASSERT_TRUE(facts->pfnMemberSide(hall, type, 0, &side));
  // The tower's foundation is the hall's: beside it, side 0.
  ASSERT_EQ(facts->pfnFoundationKind(type), facts->pfnFoundationKind(hall->pType));
  MapPos out;
  CAIP_Base* at = nullptr;
  ASSERT_TRUE(bases->FindBuildingPlace(&out, &at, type, 0, nullptr));
  EXPECT_EQ(at, base);
  EXPECT_TRUE(out.Equals(side));
  // Admitted: the area search, on even cells, 6 or more from the hall.
  AIGetTypeInfoPart(player.get())->GetTypeRecord(type, true)->ucAdmitted = 1;
  ASSERT_TRUE(bases->FindBuildingPlace(&out, &at, type, 0, nullptr));
  EXPECT_EQ(at, base);
  EXPECT_EQ(out.sp.x % 2, 0);
  EXPECT_EQ(out.sp.y % 2, 0);
  EXPECT_GE(facts->pfnFootprintDistance(type, out, hall), kAIPlaceSpacing);
  EXPECT_LE(bases->GetLastCandidateCount(), static_cast<DWORD>(kAIPlaceSearchLimit));
  world->Type(TT_BUILDING).dwFlags &= ~kAIMainBuildingFlag;
}

TEST_F(AIBaseGameAnswers, FoundationKindsGroupsAndTheTypeRecordsMarks) {
  SEntityType& type = world->Type(TT_BUILDING);
  ASSERT_NE(type.SquareBaseShell, nullptr);
  struct SCase {
    LONG size;
    LONG width;
    LONG height;
    BYTE place;
    LONG kind;
    int group;
  } cases[] = {
      {4, 0, 0, 3, 4, 3},
      {4, 7, 7, 0, 4, 0},
      {99, 3, 5, 2, 0x10305, 2},
      {99, 5, 3, 4, 0x10503, -1},
  };
  SEntity* building = Spawn(TT_BUILDING, kAnswersOwn, 10, 10);
  const ::SquareBaseShell& shell = *type.SquareBaseShell;
  const LONG savedSize = shell.cSizeId;
  const LONG savedWidth = shell.iWidth;
  const LONG savedHeight = shell.iHeight;
  const BYTE savedPlace = shell.cPlaceType;
  for (const SCase& c : cases) {
    type.SquareBaseShell->cSizeId = c.size;
    type.SquareBaseShell->iWidth = c.width;
    type.SquareBaseShell->iHeight = c.height;
    type.SquareBaseShell->cPlaceType = c.place;
    EXPECT_EQ(facts->pfnFoundationKind(&type), c.kind) << c.size << " " << c.width;
    EXPECT_EQ(facts->pfnBuildingGroup(building), c.group) << int(c.place);
  }
  type.SquareBaseShell->cSizeId = savedSize;
  type.SquareBaseShell->iWidth = savedWidth;
  type.SquareBaseShell->iHeight = savedHeight;
  type.SquareBaseShell->cPlaceType = savedPlace;
  EXPECT_EQ(facts->pfnFoundationKind(nullptr), -1);
  EXPECT_EQ(facts->pfnBuildingGroup(nullptr), -1);
  // The marks: clear without a record and in a new one, set when set.
  EXPECT_FALSE(facts->pfnIsAdmitted(player.get(), &type));
  EXPECT_FALSE(facts->pfnIsExcluded(player.get(), &type));
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player.get());
  ASSERT_NE(info, nullptr);
  SAITypeInfo* record = info->GetTypeRecord(&type, true);
  EXPECT_FALSE(facts->pfnIsAdmitted(player.get(), &type));
  record->ucAdmitted = 1;
  EXPECT_TRUE(facts->pfnIsAdmitted(player.get(), &type));
  EXPECT_FALSE(facts->pfnIsExcluded(player.get(), &type));
  record->ucExcluded = 1;
  EXPECT_TRUE(facts->pfnIsExcluded(player.get(), &type));
  EXPECT_FALSE(facts->pfnIsAdmitted(nullptr, &type));
}

EntityId g_SelectedForTest;

TEST_F(AIBaseGameAnswers, TheMainBuildingIsSpecialWhileTheDebugSelectionShowsIt) {
  SEntity* hall = Spawn(TT_BUILDING, kAnswersOwn, 20, 20);
  SEntity* other = Spawn(TT_BUILDING, kAnswersOwn, 30, 20);
  CAIP_Base* base = bases->CreateBase("B", hall->mpPos, 0);
  base->AddMember(bases->FindBuilding(player->GetEntityRecord(hall))->GetMember());
  world->Type(TT_BUILDING).dwFlags |= kAIMainBuildingFlag;
  EXPECT_FALSE(base->IsMainBuildingSpecial());
  g_pfnDebugSelectedEntity = [] { return g_SelectedForTest; };
  g_SelectedForTest = hall->Id;
  EXPECT_TRUE(base->IsMainBuildingSpecial());
  g_SelectedForTest = other->Id;
  EXPECT_FALSE(base->IsMainBuildingSpecial());
  g_SelectedForTest = EntityId{};
  EXPECT_FALSE(base->IsMainBuildingSpecial());
  world->Type(TT_BUILDING).dwFlags &= ~kAIMainBuildingFlag;
  g_SelectedForTest = hall->Id;
  EXPECT_FALSE(base->IsMainBuildingSpecial());
}

}  // namespace
