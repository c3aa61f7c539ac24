// The map part's land map and land labelling on the AI's test world: the
// word of a cell read from the shelter element's buffer, lands labelled
// by floods that stop at walls, joined when a new cell links them, and the
// queue of cells the think works off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "ai/analysis/AIFieldExpSpots.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AIMapShelterTest.h"
#include "ai/tests/AITestWorld.h"
#include "core/errors/XxxException.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// The shape table and the movement classes, before the world's grid is
// made (its clearance counts are the classes').
struct SAILandGridTables {
  SAILandGridTables() { EnsureGridTables(); }
};

class AIMapPartLands : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    // The grids' sizes as the running game answers them.
    InstallGameMapSide();
    player = &NewPlayer(CAIP_Map::kSpotSlot);
    map = AIEnsureMapPart(player);
    SEntity* mapEntity = world.MapEntity();
    record = player->GetEntityRecord(mapEntity);
    ASSERT_NE(record, nullptr);
    record->Bind(player, mapEntity);
    shelter = static_cast<CAIE_Shelter*>(AICreateShelterElement(*player, *record, mapEntity));
    record->apElements[eAIElementShelter] = shelter;
    ASSERT_NE(shelter->GetLandMap(), nullptr);
    width = shelter->GetWidth();
    depth = shelter->GetDepth();
  }
  void TearDown() override {
    if (record != nullptr) {
      record->apElements[eAIElementShelter] = nullptr;
      if (shelter != nullptr) shelter->Delete();
      record->ReleaseRecord();
    }
    RemoveGameMapSide();
    AITest::TearDown();
  }
  MapPos Cell(LONG x, LONG y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, static_cast<SHORT>(x), static_cast<SHORT>(y));
    return pos;
  }
  DWORD& Word(LONG x, LONG y) { return shelter->GetLandMap()[static_cast<std::size_t>(width) * y + x]; }
  // Terrain class 2 over the column's cells (open again with class 0).
  void Column(LONG x, BYTE code) {
    CMapGrid* grid = Cell(0, 0).GetMapGrid();
    for (LONG y = 0; y < depth; ++y)
      for (int layer = 0; layer < 2; ++layer) SetCellCode(grid, x, y, code, layer);
    PendingGridUpdates::Flush();
  }
  void Open(LONG x, LONG y) {
    for (int layer = 0; layer < 2; ++layer) SetCellCode(Cell(0, 0).GetMapGrid(), x, y, 0, layer);
    PendingGridUpdates::Flush();
  }
  // The cells that carry the number.
  DWORD CountOf(DWORD number) {
    DWORD count = 0;
    for (LONG i = 0; i < width * depth; ++i) count += shelter->GetLandMap()[i] == number ? 1 : 0;
    return count;
  }
  // The numbers the land map holds in the columns [x0, x1).
  std::set<DWORD> NumbersIn(LONG x0, LONG x1) {
    std::set<DWORD> numbers;
    for (LONG y = 0; y < depth; ++y)
      for (LONG x = x0; x < x1; ++x) numbers.insert(Word(x, y));
    return numbers;
  }

  SAILandGridTables tables;
  CAITestWorld world;
  CAIPlayer* player = nullptr;
  CAIP_Map* map = nullptr;
  SAIEntity* record = nullptr;
  CAIE_Shelter* shelter = nullptr;
  LONG width = 0;
  LONG depth = 0;
};

TEST_F(AIMapPartLands, TheLandMapWordIsTheBuffersWordAtRowAndColumn) {
  ASSERT_GT(width, 8);
  ASSERT_GT(depth, 8);
  // Words written by hand: row-major, width words to a row.
  Word(5, 7) = 70005;
  Word(7, 5) = 50007;
  Word(width - 1, depth - 1) = 424242;
  Word(0, 1) = 1;
  const struct {
    LONG x;
    LONG y;
    DWORD word;
  } cases[] = {{5, 7, 70005},           {7, 5, 50007},      {width - 1, depth - 1, 424242},
               {0, 1, 1},               {width - 1, 0, 0},  {width, depth - 1, 0},
               {width - 1, depth, 0},   {-1, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(map->GetLandMapWord(Cell(c.x, c.y)), c.word) << c.x << "," << c.y;
  // A position of no map.
  EXPECT_EQ(map->GetLandMapWord(MapPos()), 0u);
}

TEST_F(AIMapPartLands, AFloodLabelsOneSideOfAWallAndANewCellJoinsTheSmallerLandToTheLarger) {
  // The grid's rim is no walking ground: the counts are those of the cells
  // the floods reach.
  const LONG wall = 20;
  ASSERT_GT(width, 2 * wall + 2);
  Column(wall, 2);
  map->LabelLandFrom(Cell(5, 40));
  ASSERT_EQ(map->GetLandCount(), 1u);
  const DWORD left = CountOf(1);
  EXPECT_GT(left, static_cast<DWORD>(10 * (wall - 5)));
  EXPECT_EQ(map->GetLand(1)->dwCellCount, left);
  EXPECT_EQ(map->GetLand(1)->dwNumber, 1u);
  EXPECT_EQ(map->GetLand(1)->adwFar[0], 9999u);
  EXPECT_EQ(Word(wall - 1, 60), 1u);
  EXPECT_EQ(NumbersIn(wall, width), std::set<DWORD>{0});
  // A wall cell is no land; a labelled cell is left as it is.
  map->LabelLandFrom(Cell(wall, 40));
  map->LabelLandFrom(Cell(8, 50));
  EXPECT_EQ(map->GetLandCount(), 1u);
  EXPECT_EQ(Word(wall, 40), 0u);
  EXPECT_EQ(CountOf(1), left);
  // The other side: the larger land.
  map->LabelLandFrom(Cell(wall + 5, 40));
  ASSERT_EQ(map->GetLandCount(), 2u);
  const DWORD right = CountOf(2);
  EXPECT_GT(right, left);
  EXPECT_EQ(map->GetLand(2)->dwCellCount, right);
  EXPECT_EQ(NumbersIn(0, wall + 1).count(2), 0u);
  // A gap in the wall meets both: every cell becomes the larger's, the
  // smaller's record is reset and the count stays.
  Open(wall, 40);
  map->QueueLandCell(Cell(wall, 40));
  EXPECT_EQ(map->GetPendingLandCellCount(), 1);
  map->ProcessPendingLandCells();
  EXPECT_EQ(map->GetPendingLandCellCount(), 0);
  EXPECT_EQ(map->GetLandCount(), 2u);
  EXPECT_EQ(CountOf(1), 0u);
  EXPECT_EQ(Word(wall, 40), 2u);
  EXPECT_EQ(Word(5, 40), 2u);
  EXPECT_EQ(CountOf(2), left + right + 1);
  EXPECT_EQ(map->GetLand(2)->dwCellCount, left + right + 1);
  const SAILand* merged = map->GetLand(1);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->dwNumber, 0u);
  EXPECT_EQ(merged->dwCellCount, 0u);
  EXPECT_EQ(merged->adwFar[1], 9999u);
  // A later land takes a new number: the merged one is not used again. A
  // column walled off on both sides, its words freed.
  Column(wall + 10, 2);
  Column(wall + 12, 2);
  for (LONG y = 0; y < depth; ++y) Word(wall + 11, y) = 0;
  map->LabelLandFrom(Cell(wall + 11, 40));
  EXPECT_EQ(map->GetLandCount(), 3u);
  EXPECT_EQ(Word(wall + 11, 40), 3u);
  EXPECT_GT(CountOf(3), 1u);
  EXPECT_EQ(map->GetLand(3)->dwCellCount, CountOf(3));
  EXPECT_EQ(NumbersIn(0, wall + 11).count(3), 0u);
  EXPECT_EQ(map->GetLand(0), nullptr);
  EXPECT_EQ(map->GetLand(4), nullptr);
}

// Two lands of equal size, each one column between walls (x 31 and x 35),
// numbered in the order given; a corridor at row 40 through the walls
// between them (x 32 to 34) is opened and labelled from one end: the flood
// meets the land beside its start first and the other two cells later, and
// of equal lands the later met wins, whatever their numbers. The number
// every labelled cell carries afterwards.
class AIMapPartEqualLands : public AIMapPartLands {
 protected:
  DWORD MergeFrom(LONG start, bool leftFirst) {
    for (LONG x : {30, 32, 33, 34, 36}) Column(x, 2);
    const LONG first = leftFirst ? 31 : 35;
    const LONG second = leftFirst ? 35 : 31;
    map->LabelLandFrom(Cell(first, 40));
    map->LabelLandFrom(Cell(second, 40));
    EXPECT_EQ(map->GetLandCount(), 2u);
    EXPECT_EQ(CountOf(1), CountOf(2));
    EXPECT_GT(CountOf(1), 10u);
    for (LONG x : {32, 33, 34}) Open(x, 40);
    map->LabelLandFrom(Cell(start, 40));
    EXPECT_EQ(Word(31, 40), Word(35, 40));
    EXPECT_EQ(Word(33, 40), Word(31, 40));
    return Word(31, 40);
  }
};

TEST_F(AIMapPartEqualLands, FromTheLeftEndTheRightLandWinsAsTheLaterMet) {
  // Numbered left 1, right 2: the right one (2) is met later.
  EXPECT_EQ(MergeFrom(32, true), 2u);
  EXPECT_EQ(map->GetLand(1)->dwCellCount, 0u);
  EXPECT_EQ(map->GetLand(2)->dwCellCount, CountOf(2));
}

TEST_F(AIMapPartEqualLands, FromTheRightEndTheLeftLandWinsWhateverItsNumber) {
  // Numbered right 1, left 2, the corridor from the right end: the left
  // one (2) is met later.
  EXPECT_EQ(MergeFrom(34, false), 2u);
}

TEST_F(AIMapPartEqualLands, FromTheRightEndTheLeftLandWinsAlsoAsNumberOne) {
  EXPECT_EQ(MergeFrom(34, true), 1u);
  EXPECT_EQ(map->GetLand(2)->dwCellCount, 0u);
}

// A building's cells (a 3 x 3 block closed while the land was labelled):
// opened again when it is gone, they stay 0 until they are queued; a
// queued cell that is labelled already changes nothing.
TEST_F(AIMapPartLands, AGoneBuildingsCellsStayUnlabelledUntilQueuedAndALabelledCellQueuedChangesNothing) {
  CMapGrid* grid = Cell(0, 0).GetMapGrid();
  const auto block = [&](BYTE code) {
    for (LONG y = 40; y < 43; ++y)
      for (LONG x = 10; x < 13; ++x)
        for (int layer = 0; layer < 2; ++layer) SetCellCode(grid, x, y, code, layer);
    PendingGridUpdates::Flush();
  };
  block(2);
  map->LabelLandFrom(Cell(5, 40));
  ASSERT_EQ(map->GetLandCount(), 1u);
  const DWORD before = CountOf(1);
  ASSERT_EQ(map->GetLand(1)->dwCellCount, before);
  EXPECT_EQ(Word(11, 41), 0u);
  EXPECT_EQ(Word(13, 41), 1u);
  // Gone: walkable again, still 0, also after a think with nothing queued.
  block(0);
  map->ProcessPendingLandCells();
  for (LONG y = 40; y < 43; ++y)
    for (LONG x = 10; x < 13; ++x) EXPECT_EQ(Word(x, y), 0u) << x << " " << y;
  EXPECT_EQ(CountOf(1), before);
  // A labelled cell queued: the same words, lands and counts.
  const std::vector<DWORD> words(shelter->GetLandMap(), shelter->GetLandMap() + width * depth);
  map->QueueLandCell(Cell(5, 40));
  map->QueueLandCell(Cell(13, 41));
  map->ProcessPendingLandCells();
  EXPECT_EQ(map->GetPendingLandCellCount(), 0);
  EXPECT_EQ(std::vector<DWORD>(shelter->GetLandMap(), shelter->GetLandMap() + width * depth), words);
  EXPECT_EQ(map->GetLandCount(), 1u);
  EXPECT_EQ(map->GetLand(1)->dwCellCount, before);
  // Queued: the nine cells join the land around them.
  for (LONG y = 40; y < 43; ++y)
    for (LONG x = 10; x < 13; ++x) map->QueueLandCell(Cell(x, y));
  map->ProcessPendingLandCells();
  for (LONG y = 40; y < 43; ++y)
    for (LONG x = 10; x < 13; ++x) EXPECT_EQ(Word(x, y), 1u) << x << " " << y;
  EXPECT_EQ(map->GetLandCount(), 1u);
  EXPECT_EQ(CountOf(1), before + 9);
  EXPECT_EQ(map->GetLand(1)->dwCellCount, before + 9);
}

TEST_F(AIMapPartLands, OnlyTheMeasuresPlayerQueuesAFootprint) {
  SEntity* unit = world.SpawnOf(15, kAITestSlot, 10, 10);
  ASSERT_NE(unit, nullptr);
  SAIEntity* unitRecord = player->GetEntityRecord(unit);
  unitRecord->Bind(player, unit);
  map->QueueFootprint(*unitRecord);
  const LONG queued = map->GetPendingLandCellCount();
  EXPECT_GE(queued, 1);
  map->ProcessPendingLandCells();
  EXPECT_EQ(map->GetPendingLandCellCount(), 0);
  EXPECT_EQ(map->GetLandCount(), 1u);
  unitRecord->ReleaseRecord();
  // Another slot's player queues nothing.
  CAIPlayer& other = NewPlayer(kAITestSlot);
  SAIEntity* otherRecord = other.GetEntityRecord(unit);
  otherRecord->Bind(&other, unit);
  AIEnsureMapPart(&other)->QueueFootprint(*otherRecord);
  EXPECT_EQ(AIGetMapPart(&other)->GetPendingLandCellCount(), 0);
  otherRecord->ReleaseRecord();
}

TEST_F(AIMapPartLands, CellsAFailedFloodLeftWaitForTheNextThink) {
  // Every mark bit of the path finder lent: the flood is refused, the
  // cells stay queued and nothing is labelled; given back, they are.
  std::vector<DWORD> bits;
  for (int i = 0; i < kQueryBitCount; ++i) bits.push_back(g_QueryStackPool.Acquire(__FILE__, __LINE__));
  map->QueueLandCell(Cell(5, 40));
  map->QueueLandCell(Cell(9, 40));
  EXPECT_THROW(map->ProcessPendingLandCells(), CXxxException);
  EXPECT_EQ(map->GetPendingLandCellCount(), 2);
  EXPECT_EQ(map->GetLandCount(), 0u);
  EXPECT_EQ(CountOf(1), 0u);
  for (DWORD bit : bits) g_QueryStackPool.Release(bit);
  if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 0;
  map->ProcessPendingLandCells();
  EXPECT_EQ(map->GetPendingLandCellCount(), 0);
  EXPECT_EQ(map->GetLandCount(), 1u);
  EXPECT_EQ(Word(9, 40), 1u);
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, 0u);
}

// The spot search with the world's own answers: the path finder's wave
// from the field's first source, its placement test and the shaped
// distances.
class AIMapPartWorldSpots : public AIMapPartLands {
 protected:
  void TearDown() override {
    g_AISpotTables.Reset();
    AIMapPartLands::TearDown();
  }
};

TEST_F(AIMapPartWorldSpots, TheNearestEvenPlaceTheWaveReachesIsTheSpot) {
  SEntity* mine = world.Spawn(TT_GOLDMINE, kEntityOwnerNeutral, 41, 41);
  ASSERT_NE(mine, nullptr);
  SAIExpansionField field;
  field.goldSources = {mine};
  const SEntityType& hall = world.TypeOf(98);
  g_AISpotTables.Begin(0, hall.etiIndex.index, 98);
  ASSERT_TRUE(map->EvaluateSpot(&hall, 0, field));
  const SAISpotTable* table = g_AISpotTables.Get(0);
  ASSERT_EQ(table->dwCount, 1u);
  const SAISpot& spot = table->spots[0];
  EXPECT_EQ(spot.mpPos.sp.x % 2, 0);
  EXPECT_EQ(spot.mpPos.sp.y % 2, 0);
  // Next to the source: an even cell one or two cells away.
  EXPECT_LE(std::abs(spot.mpPos.sp.x - 41), 2);
  EXPECT_LE(std::abs(spot.mpPos.sp.y - 41), 2);
  EXPECT_EQ(spot.eidSource.uqId, mine->Id.uqId);
  EXPECT_EQ(spot.eidGem.uqId, 0u);
  // Walled into its own cell, the source reaches no place: no spot.
  for (LONG x = 39; x <= 43; ++x)
    for (LONG y = 39; y <= 43; ++y)
      if (x != 41 || y != 41)
        for (int layer = 0; layer < 2; ++layer) SetCellCode(Cell(0, 0).GetMapGrid(), x, y, 2, layer);
  PendingGridUpdates::Flush();
  g_AISpotTables.Begin(0, hall.etiIndex.index, 98);
  EXPECT_FALSE(map->EvaluateSpot(&hall, 0, field));
  EXPECT_EQ(g_AISpotTables.Get(0)->dwCount, 0u);
}

// The expansion fields' reach with the world's own answer: the path
// finder's reach query from a gold source shows each entity a walker meets
// within 40 (80 grid cells) once; a source behind a wall or past the limit
// is not met.
TEST_F(AIMapPartWorldSpots, TheReachQueryMeetsWhatAWalkerReachesWithinTheLimit) {
  // The path finder's shared core, as the game server makes it.
  SAIMapPathCore core;
  Column(60, 2);
  SEntity* seed = world.Spawn(TT_GOLDMINE, kEntityOwnerNeutral, 10, 10);
  SEntity* near = world.Spawn(TT_GOLDMINE, kEntityOwnerNeutral, 10, 70);
  SEntity* walled = world.Spawn(TT_GOLDMINE, kEntityOwnerNeutral, 80, 10);
  SEntity* far = world.Spawn(TT_GOLDMINE, kEntityOwnerNeutral, 10, 120);
  ASSERT_TRUE(seed != nullptr && near != nullptr && walled != nullptr && far != nullptr);
  // The sources stand in the world's cells (two grid cells each), where
  // the query meets them.
  CWorldAttribute* level = GetMapPosWorld(seed->mpPos);
  ASSERT_NE(level, nullptr);
  struct SStanding {
    std::vector<SEntity*> entities;
    ~SStanding() {
      for (SEntity* entity : entities) CAOnWorld::DeleteOnWorldData(entity);
    }
  } standing;
  for (SEntity* source : {seed, near, walled, far}) {
    ASSERT_NE(CAOnWorld::CreateOnWorldData(source, level), nullptr);
    standing.entities.push_back(source);
    CAOnWorld::PlaceEntity(source, source->fpPos, false, level);
  }
  std::vector<SEntity*> met;
  AIFieldFacts().pfnReach(
      player, seed, CAIFieldExpSpots::kReachLimit,
      [](SEntity* entity, void* context) { static_cast<std::vector<SEntity*>*>(context)->push_back(entity); }, &met);
  const auto count = [&met](const SEntity* entity) { return std::count(met.begin(), met.end(), entity); };
  EXPECT_EQ(count(near), 1);
  EXPECT_EQ(count(walled), 0);
  EXPECT_EQ(count(far), 0);
  // Without the wall the source beyond it is met as well.
  Column(60, 0);
  met.clear();
  AIFieldFacts().pfnReach(
      player, seed, CAIFieldExpSpots::kReachLimit,
      [](SEntity* entity, void* context) { static_cast<std::vector<SEntity*>*>(context)->push_back(entity); }, &met);
  EXPECT_EQ(count(near), 1);
  EXPECT_EQ(count(walled), 1);
  EXPECT_EQ(count(far), 0);
}

}  // namespace

