/*
 * Builds entities through the entity manager in a small test world and checks what each creation
 * leaves in the slot chain, the type counters, the grids and the attributes. The fixture makes a
 * new world per test; helpers create entities on its map and read the owner's counters. Refused
 * creations are compared with values taken beforehand, so a leaked slot or count shows. The
 * gap-filling tests build on the same fixture with types changed to act as ground objects, and the
 * last test fills a map grid without any entity world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// The first plain shape of the table whose square is size x size cells.
int ShapeOfSize(int size) {
  // Stops before the first diamond shape, and a number without a shape is skipped. The result is
  // -1 when no square fits, which callers must check before using it as a size id.
  for (int n = 0; n < kFirstDiamondShape; ++n) {
    const CGridShape* shape = FindGridShape(n);
    if (shape != nullptr && shape->ucSizeX == size && shape->ucSizeY == size) return n;
  }
  return -1;
}

// The test world with a game server; its map entity, grids and world grid
// come from the creation operations.
struct EntityCreationTest : ::testing::Test {
  // Runs once before the first test of the suite, because the footprint look-ups in the tests read
  // the shape table.
  static void SetUpTestSuite() { EnsureShapeTable(); }

  // The server's globals make the query pools.
  void SetUp() override { w = std::make_unique<CAttributeTestWorld>(); }
  void TearDown() override { w.reset(); }

  CEntityManager& Manager() { return w->World().Manager(); }
  SEntity* Map() { return w->World().MapEntity(); }
  SEntityType& Type(WORD index) { return w->World().Type(index); }
  // Uses the same whole numbers for the cell and the world position, so the two agree. Creation
  // kind 1 is the ordinary case here; the tests that need another kind or a fractional position
  // call the manager themselves.
  SEntity* Create(WORD type, SHORT x, SHORT y, DWORD flags = 0, BYTE owner = 1, float direction = 0.0f) {
    Vec3 place{static_cast<float>(x), static_cast<float>(y), 0.0f};
    return Manager().CreateEntity(1, Map(), CellPos{x, y, 0}, type, owner, &place, flags, nullptr, nullptr, direction);
  }
  WORD Counter(BYTE owner, WORD type, int event) { return GetEntityTypeCount(g_aPlayerRecords[owner], type, event); }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(EntityCreationTest, TheMapEntityHasItsGridsAndClassSix) {
  SEntity* map = Map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Id.kind, 6);
  ASSERT_NE(map->GetOnShelter(), nullptr);
  CMapGrid* grid = map->GetOnShelter()->pMapGrid;
  ASSERT_NE(grid, nullptr);
  // A map cell is split into two grid cells along each axis, so the grid has twice the map's
  // columns.
  EXPECT_EQ(grid->m_dwColumns, 2u * kTestMapSize);
  EXPECT_TRUE(grid->m_eidMap.SameEntity(map->Id));
  // The link runs both ways: the grid and the map each hold the id of the entity made for them.
  EXPECT_TRUE(w->World().Map()->m_eidOwn.SameEntity(map->Id));
  CWorldAttribute* world = GetEntityWorld(map);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->GetWidth(), kTestMapSize);
  EXPECT_EQ(map->apData[ED_WORLD], world);

  // The class comes from being a map, not from the type.
  Type(TT_GROUND).cType = 3;
  // Declared before the level so that it is destroyed after it, as the level is given its address.
  SMapChainOwner owner;
  CMap level(16, 16, &owner);
  const EntityId id = Manager().CreateMapEntity(&level);
  ASSERT_NE(id.Resolve(), nullptr);
  EXPECT_EQ(id.kind, 6);
  EXPECT_EQ(GetEntityWorld(id.Resolve())->GetWidth(), 16);
}

TEST_F(EntityCreationTest, AMapOfASizeTheWorldGridCannotTakeGetsNoEntity) {
  SMapChainOwner owner;
  CMap level(12, 16, &owner);
  level.m_dwFlags |= MAP_FLAG_OWNS_SHARED;  // no entity will own its parts
  const DWORD active = Manager().GetActiveChain().dwCount;
  // The width of 12 is what gets refused; the 16 by 16 level in the test above receives an entity
  // and a world of width 16.
  const EntityId id = Manager().CreateMapEntity(&level);
  // Slot 0 in the returned id means no entity. The unchanged chain count and the null grid pointer
  // show that nothing made on the way stays attached.
  EXPECT_EQ(id.wId, 0);
  EXPECT_EQ(Manager().GetActiveChain().dwCount, active);
  EXPECT_EQ(level.m_pMapGrid, nullptr);
}

TEST_F(EntityCreationTest, ASquareBaseMustEndBeforeTheLastColumnAndRow) {
  const CGridShape* shape = Type(TT_SOLDIER).SquareBaseShell->GetFootprintShape(0.0f);
  ASSERT_NE(shape, nullptr);
  // The grid has 2 * kTestMapSize columns counted from 0, so this is the index of the last one.
  // The map is square, so it serves for rows too.
  const SHORT last = static_cast<SHORT>(2 * kTestMapSize - 1);
  const struct {
    SHORT x, y;
    bool made;
  } cases[] = {
      {static_cast<SHORT>(last - 1 - shape->iMaxX), 10, true},
      {static_cast<SHORT>(last - shape->iMaxX), 10, false},
      {10, static_cast<SHORT>(last - 1 - shape->iMaxY), true},
      {10, static_cast<SHORT>(last - shape->iMaxY), false},
      {static_cast<SHORT>(-shape->iMinX), 10, true},
      {static_cast<SHORT>(-shape->iMinX - 1), 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // Taken anew for each case, because the soldiers made by earlier cases stay in the world and
    // in the counters.
    const DWORD active = Manager().GetActiveChain().dwCount;
    const WORD counted = Counter(1, TT_SOLDIER, kTypeCounterAlive);
    SEntity* e = Create(TT_SOLDIER, c.x, c.y);
    EXPECT_EQ(e != nullptr, c.made);
    EXPECT_EQ(Manager().GetActiveChain().dwCount, active + (c.made ? 1u : 0u));
    EXPECT_EQ(Counter(1, TT_SOLDIER, kTypeCounterAlive), counted + (c.made ? 1 : 0));
  }
}

TEST_F(EntityCreationTest, RefusalsLeaveNothingBehind) {
  const DWORD active = Manager().GetActiveChain().dwCount;
  const DWORD highest = Manager().GetHighestSlot();
  // No footprint shell at all.
  EXPECT_EQ(Create(TT_PLAYER, 10, 10), nullptr);
  // A parent without a world placement gives no OnWorld data: the slot goes
  // back.
  Type(TT_SOLDIER).OnWorldShell = std::make_unique<OnWorldShell>();
  // With this shell gone the soldier has just its OnWorld shell left, so the creation depends on
  // getting OnWorld data.
  Type(TT_SOLDIER).SquareBaseShell.reset();
  Vec3 place{4.0f, 4.0f, 0.0f};
  SEntity* parent = w->World().Root();
  // Lends the root the map's world, so that the world itself is not what is missing when the
  // creation is refused.
  parent->apData[ED_WORLD] = GetEntityWorld(Map());
  EXPECT_EQ(Manager().CreateEntity(1, parent, CellPos{4, 4, 0}, TT_SOLDIER, 1, &place, 0, nullptr, nullptr, 0.0f),
            nullptr);
  // The world belongs to the map entity, so the borrowed pointer is taken off the root again.
  parent->apData[ED_WORLD] = nullptr;
  EXPECT_EQ(Manager().GetActiveChain().dwCount, active);
  EXPECT_EQ(Counter(1, TT_SOLDIER, kTypeCounterAlive), 0);
  // A full table.
  std::vector<SEntity*> taken;
  while (SEntity* e = Manager().AllocSlot()) taken.push_back(e);
  // Every slot is taken at this point, so the refusal comes from the table, and the counter must
  // not have risen on the way.
  EXPECT_EQ(Create(TT_SOLDIER, 10, 10), nullptr);
  EXPECT_EQ(Counter(1, TT_SOLDIER, kTypeCounterAlive), 0);
  for (SEntity* e : taken) Manager().ReleaseEntitySlot(e);
  EXPECT_EQ(Manager().GetActiveChain().dwCount, active);
  // The highest slot may stay raised after the slots are given back, so it is only required not to
  // fall below its first value.
  EXPECT_GE(Manager().GetHighestSlot(), highest);
}

TEST_F(EntityCreationTest, FlagsDecideCountingAndCompletion) {
  // A whole entity stands (alive, total and highest alive rise); a site is
  // under way.
  const std::vector<int> whole = {kTypeCounterAlive, kTypeCounterHighestAlive, kTypeCounterTotal};
  const std::vector<int> site = {kTypeCounterInProduction};
  // The two flags act independently. kCreateSite picks the progress, 0 or 100, and which counters
  // rise; kCreateUncounted silences the counters and leaves the progress as it was. With both set,
  // a site at progress 0 appears that no counter shows.
  const struct {
    DWORD flags;
    std::vector<int> raised;
    float progress;
  } cases[] = {{0, whole, 100.0f}, {kCreateSite, site, 0.0f}, {kCreateUncounted, {}, 100.0f},
               {kCreateSite | kCreateUncounted, {}, 0.0f}};
  SHORT x = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    WORD before[kTypeCounterCount];
    // Read again per case, since towers of earlier cases still count: the alive counter already
    // stands one higher when the second case begins.
    for (int k = 0; k < kTypeCounterCount; ++k) before[k] = Counter(2, TT_TOWER, k);
    SEntity* e = Create(TT_TOWER, x, 20, c.flags, 2);
    // Moves on six cells, to 16, 22 and 28, so that a tower does not meet the one before it.
    x = static_cast<SHORT>(x + 6);
    ASSERT_NE(e, nullptr);
    // Walks all counters and not just the raised ones, so a counter that rises without being
    // listed fails as well.
    for (int k = 0; k < kTypeCounterCount; ++k)
      EXPECT_EQ(Counter(2, TT_TOWER, k), before[k] + (std::count(c.raised.begin(), c.raised.end(), k) != 0 ? 1 : 0))
          << k;
    const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(e);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Progress, c.progress);
    EXPECT_EQ((part->Flags & kOnBuildCompleted) != 0, c.progress == 100.0f);
    EXPECT_EQ(g_pCAOnBuild->IsBuilt(e), c.progress == 100.0f);
  }
}

TEST_F(EntityCreationTest, ANewEntityStandsWhereItWasPutFacingZero) {
  // Grid cell (14, 18) lies in map cell (7, 9), half of each coordinate. The height must be set
  // before the creation, which copies it into the position.
  w->World().Map()->GetCellSummary(7, 9)->fAvgHeight = 3.5f;
  SEntity* e = Create(TT_SOLDIER, 14, 18, 0, 1, 90.0f);
  ASSERT_NE(e, nullptr);
  // The direction of 90 passed in has no effect on the new entity; the 45 given to the second
  // soldier below is dropped in the same way.
  EXPECT_EQ(e->Dir, 0.0f);
  EXPECT_EQ(e->fpPos.x, 14.0f);
  EXPECT_EQ(e->fpPos.y, 18.0f);
  // The ground height of the map cell under the grid cell.
  EXPECT_EQ(e->fpPos.z, 3.5f);
  EXPECT_EQ(e->mpPos.sp.x, 14);
  EXPECT_EQ(e->mpPos.sp.y, 18);
  EXPECT_TRUE(e->mpPos.eidMap.SameEntity(Map()->Id));
  EXPECT_EQ(e->spPos.x, 14);
  ASSERT_NE(GetOnWorld(e), nullptr);
  EXPECT_EQ(GetOnWorld(e)->m_bInCells, 1);
  // Flag 1 keeps the height given.
  Vec3 place{20.0f, 18.0f, 6.0f};
  SEntity* kept = Manager().CreateEntity(1, Map(), CellPos{20, 18, 0}, TT_SOLDIER, 1, &place, kCreateKeepHeight,
                                         nullptr, nullptr, 45.0f);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->fpPos.z, 6.0f);
  EXPECT_EQ(kept->Dir, 0.0f);
}

TEST_F(EntityCreationTest, ABuildSiteStartsWithOneHitPointAndReservesItsGround) {
  // Must be set before the site is made, as the reservation is laid out during its creation. It
  // widens the reserved ground around the site.
  Type(TT_TOWER).OnBuildShell->fOnBuildSpace = 1.0f;
  SEntity* site = Manager().CreateBuildSite(1, Map(), Vec3{30.0f, 40.0f, 0.0f}, TT_TOWER, 2, nullptr);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->fHp, 1.0f);
  EXPECT_EQ(site->spPos.x, 30);
  EXPECT_EQ(site->mpPos.sp.y, 40);
  const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Active, 1);
  EXPECT_EQ(part->Progress, 0.0f);
  EXPECT_TRUE(part->Site.IsReserved());
  // A site counts as in production from the start and joins the alive counter at no point of its
  // creation.
  EXPECT_EQ(Counter(2, TT_TOWER, kTypeCounterInProduction), 1);
  EXPECT_EQ(Counter(2, TT_TOWER, kTypeCounterAlive), 0);
  // The site's world cell and its neighbours carry player 2's bit.
  CWorldAttribute* world = GetEntityWorld(site);
  // World cells are half of grid cells, so the site at (30, 40) is in world cell (15, 20). The
  // mask has one bit per player, 1 << 2 for player 2. Column 16 is still inside the reserved
  // margin and column 18 is past it.
  EXPECT_EQ(g_pCAOnBuild->GetSiteMask(world, 15, 20), 1u << 2);
  EXPECT_EQ(g_pCAOnBuild->GetSiteMask(world, 16, 20), 1u << 2);
  EXPECT_EQ(g_pCAOnBuild->GetSiteMask(world, 18, 20), 0u);
  // The reservation ends with the site.
  Manager().ReleaseEntitySlot(site);
  EXPECT_EQ(g_pCAOnBuild->GetSiteMask(world, 15, 20), 0u);
  EXPECT_TRUE(g_pCAOnBuild->GetSiteMarks().GetSites(2).empty());
}

// Stands outside the test because the hook lambda captures nothing and still has to record its
// calls.
std::vector<std::pair<SEntity*, SEntityType*>> g_ArrivalTriggers;

TEST_F(EntityCreationTest, CreateKindSevenHandsTheArrivalTriggerToTheTriggerCode) {
  Type(TT_GOLDMINE).etiIndex.dwUniqueId = kArrivalTriggerTypeUniqueId;
  // Follows the change of the unique id, and is called again further down when the id is cleared,
  // so that the registered types match the ids.
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  BYTE objectToken = 0;
  // Serves as a non-null address and nothing more. No visual object lies behind it, so it must not
  // be read through.
  CW3ObjectInstance* object = reinterpret_cast<CW3ObjectInstance*>(&objectToken);
  Type(TT_SOLDIER).vsDefault.items.resize(1);
  Type(TT_SOLDIER).vsDefault.items[0].pObject = object;
  // Drops what an earlier run of the test in the same process may have recorded.
  g_ArrivalTriggers.clear();
  SetArrivalTriggerHook([](SEntity* e, SEntityType& type, CW3ObjectInstance* visual) {
    g_ArrivalTriggers.emplace_back(e, &type);
    EXPECT_NE(visual, nullptr);
  });
  // Passes no world position, so the cell alone places the entity. The x values used are ten cells
  // apart to keep the units clear of each other.
  auto make = [&](BYTE kind, WORD type, SHORT x) {
    return Manager().CreateEntity(kind, Map(), CellPos{x, 10, 0}, type, 1, nullptr, 0, nullptr, nullptr, 0.0f);
  };
  SEntity* arriving = make(7, TT_SOLDIER, 10);
  ASSERT_NE(arriving, nullptr);
  ASSERT_EQ(g_ArrivalTriggers.size(), 1u);
  EXPECT_EQ(g_ArrivalTriggers[0].first, arriving);
  // The type handed over is the arrival type found by its unique id, not the type of the arriving
  // soldier.
  EXPECT_EQ(g_ArrivalTriggers[0].second, &Type(TT_GOLDMINE));
  // Another kind, or a type without a visual object: no trigger.
  ASSERT_NE(make(1, TT_SOLDIER, 20), nullptr);
  ASSERT_NE(make(7, TT_TOWER, 30), nullptr);
  EXPECT_EQ(g_ArrivalTriggers.size(), 1u);
  // Without the arrival type none either.
  Type(TT_GOLDMINE).etiIndex.dwUniqueId = 0;
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  ASSERT_NE(make(7, TT_SOLDIER, 40), nullptr);
  EXPECT_EQ(g_ArrivalTriggers.size(), 1u);
  // The hook outlives the test unless it is removed, and the visual item points to a local
  // variable, so both are cleared before the test ends.
  SetArrivalTriggerHook(nullptr);
  Type(TT_SOLDIER).vsDefault.items.clear();
}

// The entity table's access with every entity in one world whose base map
// is the test map.
struct SOneWorldAccess : CEntityWorldAccess {
  SWorld world;
  // Gives the same world for whichever entity is asked about. A map whose id differs from
  // eidBaseMap thereby counts as a lower level of that world.
  SWorld* GetWorld(const SEntity*) override { return &world; }
};

TEST_F(EntityCreationTest, OnALowerLevelTheGroundUnitTakesThatLevelsHeight) {
  SMapChainOwner owner;
  CMap level(16, 16, &owner);
  // The units made on the lower level leave its grid before the level and
  // its grid end with this test (the world releases them later).
  struct SLeaveLevelGrid {
    std::vector<SEntity*> entities;
    // Runs on an early return from a failed ASSERT too. As leave is declared after level, it is
    // destroyed first, while the level's grid still exists.
    ~SLeaveLevelGrid() {
      for (SEntity* e : entities) RemoveEntityFromGridAndFlush(e);
    }
  } leave;
  const EntityId levelId = Manager().CreateMapEntity(&level);
  ASSERT_NE(levelId.Resolve(), nullptr);
  // The lower level's ground at (6, 8), half cell (3, 4), is 4.25 high.
  level.GetCellSummary(3, 4)->fAvgHeight = 4.25f;
  // With no slope the height inside the cell is the plain average, which the next line confirms
  // before the cases depend on it.
  level.GetCellSummary(3, 4)->ucSlope = 0;
  ASSERT_EQ(level.GetHeightAtVec(Vec3{6.0f, 8.0f, 0.0f}, 0), 4.25f);
  Type(TT_FLYER).cTerrainIndex = 1;
  SOneWorldAccess access;
  access.world.eidBaseMap = Map()->Id;
  // Kept to be put back for the last part, and because access is a local object that must not stay
  // installed.
  IWorldAccess* before = GetWorldAccess();
  SetWorldAccess(&access);
  // The lowered soldier has to come first: y starts at 8, the row of the cell set to 4.25. The
  // other rows land at 14 and 20 and expect the given height of 9.
  const struct {
    bool lower;
    WORD type;
    float z;  // afterwards
  } cases[] = {
      {true, TT_SOLDIER, 4.25f},
      // On the base map's own grid, or not on the ground: the height given.
      {false, TT_SOLDIER, 9.0f},
      {true, TT_FLYER, 9.0f},
  };
  const Vec3 given{6.0f, 8.0f, 9.0f};
  SHORT y = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " " << c.type);
    SEntityCreateParams params;
    params.createKind = 1;
    params.pos.eidMap = c.lower ? levelId : Map()->Id;
    params.pos.sp = CellPos{6, y, 0};
    params.pos.fp = Vec3{6.0f, static_cast<float>(y), 0.0f};
    params.typeIndex = c.type;
    params.owner = 1;
    params.worldPos = &given;
    // Set in every case, so the first one shows that the ground of a lower level wins even over
    // the request to keep the height.
    params.flags = kCreateKeepHeight;
    SEntity* e = Manager().CreateEntityFromParams(params);
    y = static_cast<SHORT>(y + 6);
    ASSERT_NE(e, nullptr);
    leave.entities.push_back(e);
    EXPECT_EQ(e->fpPos.z, c.z);
    EXPECT_EQ(e->fpCenterPos.z, c.z);
  }
  // A world that is not known: the height given.
  SetWorldAccess(before);
  // Repeats the values of the first case. Only the installed access differs, and the height is now
  // 9 instead of 4.25.
  SEntityCreateParams params;
  params.createKind = 1;
  params.pos.eidMap = levelId;
  params.pos.sp = CellPos{6, 8, 0};
  params.pos.fp = Vec3{6.0f, 8.0f, 0.0f};
  params.typeIndex = TT_SOLDIER;
  params.owner = 1;
  params.worldPos = &given;
  params.flags = kCreateKeepHeight;
  SEntity* e = Manager().CreateEntityFromParams(params);
  ASSERT_NE(e, nullptr);
  leave.entities.push_back(e);
  EXPECT_EQ(e->fpPos.z, 9.0f);
}

// Two ground objects of one size placed apart at the start of the game.
struct GapFillingTest : EntityCreationTest {
  void SetUp() override {
    // The base part comes first, because Type() reads from the world it creates.
    EntityCreationTest::SetUp();
    for (WORD type : {TT_TREE, TT_GOLDMINE}) {
      // This value is what makes a type fill gaps in these tests; a later test sets it to 0 to
      // switch that off.
      Type(type).dwRaceUniqueId = 2;
      Type(type).OnWorldShell = std::make_unique<OnWorldShell>();
    }
    // Two sizes, because small and large objects close a gap differently: the first with an
    // obstacle point, the second with a filler entity.
    Type(TT_TREE).SquareBaseShell->cSizeId = ShapeOfSize(2);
    Type(TT_GOLDMINE).SquareBaseShell->cSizeId = ShapeOfSize(4);
    // Catches the -1 that ShapeOfSize gives when the table has no such square.
    ASSERT_GE(Type(TT_TREE).SquareBaseShell->cSizeId, 0);
    ASSERT_GE(Type(TT_GOLDMINE).SquareBaseShell->cSizeId, 0);
    // The fillers' type.
    Type(TT_FLYER).etiIndex.dwUniqueId = kGapFillerTypeUniqueId;
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  }
  // Keeps the exact position and takes the cell below it, so x = 22.5 gives cell 22 while the half
  // cell survives in the position.
  SEntity* Place(WORD type, float x, float y) {
    Vec3 place{x, y, 0.0f};
    CellPos cell;
    CellPosFromVec3Floor(&cell, place);
    return Manager().CreateEntity(1, Map(), cell, type, kEntityOwnerNeutral, &place, kCreateKeepHeight, nullptr,
                                  nullptr, 0.0f);
  }
  DWORD Fillers() {
    // Counts the whole table by type. This works as long as no test places a flyer of its own.
    DWORD n = 0;
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next()) n += e->wTypeIndex == TT_FLYER ? 1 : 0;
    return n;
  }
  const std::vector<SGroundObstaclePoint>& Points() { return g_pAArea->GetGroundObstaclePoints(); }
};

TEST_F(GapFillingTest, SmallObjectsTwoAndAHalfCellsApartGetAnObstaclePoint) {
  ASSERT_NE(Place(TT_TREE, 20.0f, 20.0f), nullptr);
  SEntity* second = Place(TT_TREE, 22.5f, 20.0f);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->CanFillGaps());
  ASSERT_EQ(Points().size(), 1u);
  // The second tree's centre, 22.5 + 1, less half the distance of 2.5 gives 22.25. That is midway
  // between the centres 21 and 23.5. These values are exact in a float, so plain equality holds.
  EXPECT_EQ(Points()[0].x, 22.5f + 1.0f - 1.25f);
  EXPECT_EQ(Points()[0].y, 21.0f);
  EXPECT_EQ(Points()[0].radius, 0.5f);
  EXPECT_EQ(Points()[0].pGrid, Map()->GetOnShelter()->pMapGrid);
  EXPECT_EQ(Fillers(), 0u);
}

TEST_F(GapFillingTest, ThreeCellsApartIsNoGap) {
  ASSERT_NE(Place(TT_TREE, 20.0f, 20.0f), nullptr);
  // Bases two cells wide leave a whole cell free at this distance, against half a cell in the test
  // above, and that is enough to need no point.
  ASSERT_NE(Place(TT_TREE, 23.0f, 20.0f), nullptr);
  EXPECT_TRUE(Points().empty());
  EXPECT_EQ(Fillers(), 0u);
}

TEST_F(GapFillingTest, LargeObjectsFiveCellsApartGetAFillerBetweenThem) {
  ASSERT_NE(Place(TT_GOLDMINE, 20.0f, 20.0f), nullptr);
  // Bases four cells wide set five apart leave one cell between them. Small objects keep such a
  // gap open, whereas large ones get an entity put into it.
  ASSERT_NE(Place(TT_GOLDMINE, 25.0f, 20.0f), nullptr);
  EXPECT_TRUE(Points().empty());
  ASSERT_EQ(Fillers(), 1u);
  SEntitySlotIterator it(nullptr);
  SEntity* filler = nullptr;
  while (SEntity* e = it.Next())
    if (e->wTypeIndex == TT_FLYER) filler = e;
  EXPECT_EQ(filler->Owner, kEntityOwnerNeutral);
  EXPECT_EQ(filler->ucCreateKind, 5);
  EXPECT_EQ(filler->mpPos.sp.x, 23);
  EXPECT_EQ(filler->mpPos.sp.y, 21);
}

TEST_F(GapFillingTest, AGapFillingObjectThatDiesTakesTheFillersNextToItAlong) {
  SEntity* left = Place(TT_GOLDMINE, 20.0f, 20.0f);
  SEntity* right = Place(TT_GOLDMINE, 25.0f, 20.0f);
  // Fills gaps like the others, but stands too far from them to cause a filler or to take one
  // along.
  SEntity* far = Place(TT_GOLDMINE, 40.0f, 40.0f);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(far, nullptr);
  ASSERT_EQ(Fillers(), 1u);
  // One too far from the filler leaves it.
  g_pCADie->Kill(far, 0, 0, nullptr, 255);
  // The kill is followed by a think step before each count, so the count is read after the death
  // has been worked through.
  g_pCADie->Think();
  EXPECT_EQ(Fillers(), 1u);
  // A filler beside a dying object that fills no gaps stays too.
  Type(TT_GOLDMINE).dwRaceUniqueId = 0;
  g_pCADie->Kill(right, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_EQ(Fillers(), 1u);
  Type(TT_GOLDMINE).dwRaceUniqueId = 2;
  g_pCADie->Kill(left, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_EQ(Fillers(), 0u);
}

TEST_F(GapFillingTest, NothingIsFilledOnceTheGameRuns) {
  // The same placement gives one filler at the start of the game, so the later frame alone makes
  // the difference.
  w->SetFrame(2);
  ASSERT_NE(Place(TT_GOLDMINE, 20.0f, 20.0f), nullptr);
  ASSERT_NE(Place(TT_GOLDMINE, 25.0f, 20.0f), nullptr);
  EXPECT_EQ(Fillers(), 0u);
}

// The half-cell states a map grid takes from its map.
TEST(InitMapGridFromMapTest, CellFlagsHeightsAndThePlayableRectangle) {
  SMapChainOwner owner;
  CMap map(16, 16, &owner);
  // Each map cell gets a single property, so each expected pair of layer values has one cause.
  // 0x04 and 0x08 touch layer 0 alone, 0x10 touches layer 1 alone, and a height of 8 blocks both
  // while 7.99 blocks neither.
  map.GetCell(3, 3)->ucFlags = 0x04;
  map.GetCell(4, 3)->ucFlags = 0x08;
  map.GetCell(5, 3)->ucFlags = 0x10;
  map.GetCellSummary(6, 3)->fAvgHeight = 8.0f;
  map.GetCellSummary(7, 3)->fAvgHeight = 7.99f;
  map.m_pCellBytes[map.GetCellIndex(8, 3)] = 5;
  // Starts with a null grid pointer; the call makes the grid and stores it in both the record and
  // the map.
  SOnShelterData record{&map, nullptr, EntityId(), EntityId()};
  InitMapGridFromMap(record);
  CMapGrid* grid = record.pMapGrid;
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(map.m_pMapGrid, grid);
  const struct {
    LONG mapX, mapY;
    BYTE layer0, layer1;
  } cases[] = {{3, 3, 3, 0}, {4, 3, 2, 0}, {5, 3, 0, 2}, {6, 3, 2, 2}, {7, 3, 0, 0}, {8, 3, 0, 0},
               // Outside the playable rectangle (4 grid cells from the edge).
               {1, 3, 2, 2}, {3, 1, 2, 2}, {15, 5, 2, 2}};
  for (const auto& c : cases) {
    // Visits the four grid cells of one map cell, with the low bit of i as the x step and the high
    // bit as the y step. Map cell (3, 3) gives (6, 6), (7, 6), (6, 7) and (7, 7).
    for (int i = 0; i < 4; ++i) {
      const LONG x = 2 * c.mapX + (i & 1);
      const LONG y = 2 * c.mapY + (i >> 1);
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      EXPECT_EQ(grid->GetCell(0, x, y)->ucTerrainClass, c.layer0);
      EXPECT_EQ(grid->GetCell(1, x, y)->ucTerrainClass, c.layer1);
    }
  }
  // The rectangle's last column and row are inside.
  EXPECT_EQ(grid->GetCell(0, 28, 10)->ucTerrainClass, 0);
  // Columns 28 and 29 belong to the same map cell, 14, so the rectangle's edge cuts through it.
  // The table above cannot express that, as it expects one value for all four grid cells.
  EXPECT_EQ(grid->GetCell(0, 29, 10)->ucTerrainClass, 2);
  EXPECT_EQ(grid->GetCell(1, 10, 28)->ucTerrainClass, 0);
  EXPECT_EQ(grid->GetCell(1, 10, 29)->ucTerrainClass, 2);
  // Map cell (8, 3) covers columns 16 and 17 and rows 6 and 7, so opposite corners carry the
  // level. Column 15 belongs to its neighbour and stays 0.
  EXPECT_EQ(grid->GetCell(0, 17, 7)->ucLevel, 5);
  EXPECT_EQ(grid->GetCell(1, 16, 6)->ucLevel, 5);
  EXPECT_EQ(grid->GetCell(0, 15, 7)->ucLevel, 0);
}

}  // namespace
