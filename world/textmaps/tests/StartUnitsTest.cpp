/*
 * Checks which start units a building gets and where they stand, first with a recording spawner
 * and then through the entity manager of a test world with a server. The recorder logs each
 * request from SpawnStartUnitsWith, and the units it hands back supply the footprint depth that
 * sets the spacing. Further tests cover the cell beside a shape, the ambient-sound name match and
 * the server clock. The clock test holds only while no server exists, so the world test deletes
 * its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/tests/GameServerTestSupport.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"
#include "world/textmaps/StartUnits.h"

namespace {

struct SSpawnedStartUnit {
  DWORD type;
  BYTE owner;
  SHORT x;
  SHORT y;
  float fx;
  float fy;
};

// Records each spawn and answers a unit whose footprint is depth cells deep.
struct SStartUnitLog {
  std::vector<SSpawnedStartUnit> spawned;
  // Shared by all units made here, so one footprint sets the spacing of the whole row.
  SEntityType unitType;
  // Keeps the units alive after the spawner returns, since their footprint is read afterwards; the
  // unique_ptrs keep their addresses stable while the vector grows.
  std::vector<std::unique_ptr<SEntity>> units;
  bool fail = false;
};

SEntity* RecordStartUnitSpawn(DWORD type, BYTE owner, const MapPos& pos, void* context) {
  auto* log = static_cast<SStartUnitLog*>(context);
  // Logged before the failure check, so refused requests are recorded with their positions too.
  log->spawned.push_back({type, owner, pos.sp.x, pos.sp.y, pos.fp.x, pos.fp.y});
  if (log->fail) return nullptr;
  log->units.push_back(std::make_unique<SEntity>());
  log->units.back()->pType = &log->unitType;
  return log->units.back().get();
}

std::unique_ptr<SquareBaseShell> StartUnitBoxBase(LONG width, LONG height) {
  auto base = std::make_unique<SquareBaseShell>();
  base->cSizeId = kGeneratedBoxSizeId;
  base->iWidth = width;
  base->iHeight = height;
  return base;
}

class StartUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shape table comes first because the footprint shapes are looked up further down.
    EnsureShapeTable();
    m_BuildingType.SquareBaseShell = StartUnitBoxBase(6, 6);
    m_Log.unitType.SquareBaseShell = StartUnitBoxBase(2, 2);
    m_Building.pType = &m_BuildingType;
    m_Building.Owner = 4;
    // With the building at 20, 30 the row starts at x = 21 and lies at y = 30 + its footprint's X
    // size + 1.
    m_Building.mpPos.sp = {20, 30, 0};
    // The distances are read from the shapes themselves, so the tests need not assume how many
    // cells a base of 6 by 6 or 2 by 2 covers.
    m_iBuildingX = m_BuildingType.SquareBaseShell->GetFootprintShape(0.0f)->ucSizeX;
    m_iUnitY = m_Log.unitType.SquareBaseShell->GetFootprintShape(0.0f)->ucSizeY;
    ASSERT_GT(m_iBuildingX, 0);
    ASSERT_GT(m_iUnitY, 0);
  }
  std::vector<DWORD> Types() const {
    std::vector<DWORD> types;
    for (const SSpawnedStartUnit& s : m_Log.spawned) types.push_back(s.type);
    return types;
  }

  SEntityType m_BuildingType;
  SEntity m_Building;
  SStartUnitLog m_Log;
  int m_iBuildingX = 0;
  int m_iUnitY = 0;
};

// Mode 2 overrides the race, so races 0 and 2 get the same mixed list, while mode 1 leaves race 1
// its five units. Races -1 and 3 lie just outside the known range and get none.
TEST_F(StartUnits, EachRaceAndModeTwoGetTheirUnitsInTheirOrder) {
  struct Case {
    LONG race;
    LONG mode;
    std::vector<DWORD> types;
  } cases[] = {
      {0, 0, {15, 15, 15, 15, 15}},
      {1, 0, {16, 16, 16, 16, 16}},
      {2, 0, {75, 74, 75, 75}},
      {3, 0, {}},
      {-1, 0, {}},
      {0, 2, {15, 15, 16, 16, 74, 75}},
      {2, 2, {15, 15, 16, 16, 74, 75}},
      {1, 1, {16, 16, 16, 16, 16}},
  };
  for (const Case& c : cases) {
    // The log is shared by all cases, so the requests of the previous one must go first.
    m_Log.spawned.clear();
    const int made = SpawnStartUnitsWith(&m_Building, c.race, c.mode, &RecordStartUnitSpawn, &m_Log);
    EXPECT_EQ(Types(), c.types) << c.race << " " << c.mode;
    EXPECT_EQ(made, static_cast<int>(c.types.size()));
    for (const SSpawnedStartUnit& s : m_Log.spawned) EXPECT_EQ(s.owner, 4);
  }
}

TEST_F(StartUnits, UnitsStandInARowBeyondTheBuildingsFarSide) {
  SpawnStartUnitsWith(&m_Building, 0, 0, &RecordStartUnitSpawn, &m_Log);
  ASSERT_EQ(m_Log.spawned.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const SSpawnedStartUnit& s = m_Log.spawned[i];
    // The step is the unit's depth plus one free cell: a depth of 2 would give x = 21, 24, 27, 30
    // and 33.
    EXPECT_EQ(s.x, 21 + static_cast<int>(i) * (m_iUnitY + 1)) << i;
    EXPECT_EQ(s.y, 30 + m_iBuildingX + 1) << i;
    // The float position is the cell's.
    EXPECT_EQ(s.fx, static_cast<float>(s.x));
    EXPECT_EQ(s.fy, static_cast<float>(s.y));
  }
}

TEST_F(StartUnits, RaceTwoPutsItsLastUnitThreeRowsBelowTheSecondPlace) {
  SpawnStartUnitsWith(&m_Building, 2, 0, &RecordStartUnitSpawn, &m_Log);
  ASSERT_EQ(m_Log.spawned.size(), 4u);
  const int step = m_iUnitY + 1;
  const int row = 30 + m_iBuildingX + 1;
  EXPECT_EQ(m_Log.spawned[0].x, 21);
  EXPECT_EQ(m_Log.spawned[1].x, 21 + step);
  EXPECT_EQ(m_Log.spawned[2].x, 21 + 2 * step);
  // The last unit returns to the second unit's x instead of continuing the row, so a depth of 2
  // would give x = 21, 24, 27 and again 24.
  EXPECT_EQ(m_Log.spawned[3].x, 21 + step);
  EXPECT_EQ(m_Log.spawned[3].y, row + 3);
  EXPECT_EQ(m_Log.spawned[2].y, row);
}

TEST_F(StartUnits, AFailedSpawnMovesOnByOneCell) {
  m_Log.fail = true;
  EXPECT_EQ(SpawnStartUnitsWith(&m_Building, 1, 0, &RecordStartUnitSpawn, &m_Log), 0);
  ASSERT_EQ(m_Log.spawned.size(), 5u);
  // Without a unit there is no footprint depth to add, so each step is one cell and the fifth
  // request lands at x = 25.
  EXPECT_EQ(m_Log.spawned[4].x, 21 + 4);
}

// The start units of a game whose server runs: the entity manager makes them
// on the map.
int CountStartUnitWorkers(CTestWorld& world, BYTE owner) {
  int count = 0;
  for (DWORD slot = 2; slot <= world.Manager().GetHighestSlot(); ++slot) {
    const SEntity* e = &world.Manager().GetTable()[slot];
    // The conditional covers the whole && chain: a slot counts one only if its id is not 0 and
    // both type and owner match.
    count += e->Id.uqId != 0 && e->wTypeIndex == TT_WORKER && e->Owner == owner ? 1 : 0;
  }
  return count;
}

TEST(StartUnitsInAWorld, TheOwnersRaceChoosesTheUnitsTheEntityManagerMakes) {
  EnsureShapeTable();
  ResetPlayerRecords();
  ASSERT_EQ(NGameServerGlobals::Init(), 0u);
  ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(25, 1000).data(), 8 + 100), 0u);
  CSyncRand::st_Global.IniMode(0, 0, 0);
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  {
    // The inner scope ends the world before the server is deleted and the globals are released.
    CTestWorld world;
    // Gives the worker the unique id that race 1 asks for, so the five requests for type 16 find
    // it.
    world.Type(TT_WORKER).etiIndex.dwUniqueId = 16;
    SetGlobalEntityTypes(world.Types().data(), kTestTypeCount);
    SEntity* building = world.Manager().CreateEntityAt(1, world.MapEntity(), CellPos{20, 20, 0}, TT_BUILDING, 1,
                                                       nullptr, 0, nullptr, 0.0f);
    ASSERT_NE(building, nullptr);
    // The race is looked up by the building's owner, so the record index must match that owner.
    g_aPlayerRecords[1].iRaceNumber = 1;
    SpawnStartUnits(building);
    EXPECT_EQ(CountStartUnitWorkers(world, 1), 5);
    // Race 0 asks for type 15, which this world does not have.
    building->Owner = 2;
    g_aPlayerRecords[2].iRaceNumber = 0;
    SpawnStartUnits(building);
    // Owner 1's five workers are still in the table; counting by owner keeps them out.
    EXPECT_EQ(CountStartUnitWorkers(world, 2), 0);
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

TEST(ShapeSideCellTest, SidesOfSquaresAndDiamondsAndOtherSidesGiveTheCell) {
  CGridShape square{};
  // A square moves by its full size along one axis: side 0 is y - 5, side 1 x + 3, side 2 y + 5
  // and side 3 x - 3.
  square.iKind = GRIDSHAPE_SQUARE;
  square.ucSizeX = 3;
  square.ucSizeY = 5;
  CGridShape diamond{};
  diamond.iKind = GRIDSHAPE_DIAMOND;
  // A diamond moves from a corner of its bounds to one cell beyond: side 0 is minX - 1, minY; side
  // 1 maxX, minY - 1; side 2 maxX + 1, maxY; side 3 minX, maxY + 1. From 10, 20 side 0 thus gives
  // 7, 19.
  diamond.iMinX = -2;
  diamond.iMinY = -1;
  diamond.iMaxX = 4;
  diamond.iMaxY = 6;
  // Level 7 differs from the level 2 passed in, which shows that sides 0 to 3 take the given level
  // and other sides return the cell unchanged.
  const CellPos c{10, 20, 7};
  struct Case {
    const CGridShape* shape;
    int side;
    SHORT x;
    SHORT y;
    SHORT level;
  } cases[] = {
      {&square, 0, 10, 15, 2},   {&square, 1, 13, 20, 2},  {&square, 2, 10, 25, 2}, {&square, 3, 7, 20, 2},
      {&diamond, 0, 7, 19, 2},   {&diamond, 1, 14, 18, 2}, {&diamond, 2, 15, 26, 2}, {&diamond, 3, 8, 27, 2},
      {&square, 4, 10, 20, 7},   {&diamond, 4, 10, 20, 7}, {&square, -1, 10, 20, 7},
  };
  for (const Case& k : cases) {
    const CellPos r = ShapeSideCell(k.shape, c, 2, k.side);
    EXPECT_EQ(r.x, k.x) << k.side;
    EXPECT_EQ(r.y, k.y) << k.side;
    EXPECT_EQ(r.level, k.level) << k.side;
  }
}

// The match is case-sensitive and needs the unbroken word, but other text may stand on either
// side.
TEST(AmbientSoundTypeTest, TheWholeWordAnywhereInTheName) {
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"AmbientSound", true},       {"Forest_AmbientSound_2", true}, {"xAmbientSound", true},
               {"AmbientSoun", false},       {"mbientSound", false},          {"Ambient Sound", false},
               {"ambientsound", false},      {"", false}};
  for (const Case& c : cases) {
    SEntityType type;
    type.szName = c.name;
    EXPECT_EQ(IsAmbientSoundType(&type), c.expected) << c.name;
  }
  EXPECT_FALSE(IsAmbientSoundType(nullptr));
}

TEST(ServerClockTest, WithoutAServerTheClockIsZero) {
  EXPECT_EQ(GetGameTime(), 0);
  EXPECT_EQ(GetServerFrame(), 0);
}

}  // namespace
