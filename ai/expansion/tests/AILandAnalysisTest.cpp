// The land analysis of the first think on the AI's test world: two islands
// split by a strait get lands 1 and 2 in the order the scan reaches them,
// border cells never seed a land, open water answers no land, another
// player reads the same numbers through the slot-12 player's land maps, and
// the land display marks one land's cells.
#include <gtest/gtest.h>

#include <set>

#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/expansion/AILandAnalysis.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/MapMarkGrid.h"

namespace {

struct SAILandAnalysisTables {
  SAILandAnalysisTables() { EnsureGridTables(); }
};

template <LONG Side>
class AILandAnalysisOn : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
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
    CMapMarkGrid::ReleaseAll();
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
  DWORD Word(LONG x, LONG y) { return shelter->GetLandMap()[static_cast<std::size_t>(width) * y + x]; }
  // Water (terrain class 2) over the columns [x0, x1).
  void Water(LONG x0, LONG x1) {
    CMapGrid* grid = Cell(0, 0).GetMapGrid();
    for (LONG x = x0; x < x1; ++x)
      for (LONG y = 0; y < depth; ++y)
        for (int layer = 0; layer < 2; ++layer) SetCellCode(grid, x, y, 2, layer);
    PendingGridUpdates::Flush();
  }
  std::set<DWORD> NumbersIn(LONG x0, LONG x1) {
    std::set<DWORD> numbers;
    for (LONG y = 0; y < depth; ++y)
      for (LONG x = x0; x < x1; ++x) numbers.insert(Word(x, y));
    return numbers;
  }

  SAILandAnalysisTables tables;
  CAITestWorld world{Side};
  CAIPlayer* player = nullptr;
  CAIP_Map* map = nullptr;
  SAIEntity* record = nullptr;
  CAIE_Shelter* shelter = nullptr;
  LONG width = 0;
  LONG depth = 0;
};

using AILandAnalysis = AILandAnalysisOn<kTestMapSize>;
// A map large enough for more lands than the table holds.
using AILandAnalysisLarge = AILandAnalysisOn<264>;

TEST_F(AILandAnalysis, TwoIslandsGetLandsOneAndTwoInScanOrderWithTheirExtents) {
  // West island columns up to 19, a strait 20-23, east island from 24.
  Water(20, 24);
  map->AnalyseLands();
  ASSERT_EQ(map->GetLandCount(), 2u);
  EXPECT_EQ(Word(5, 30), 1u);
  EXPECT_EQ(Word(40, 30), 2u);
  EXPECT_EQ(Word(21, 30), 0u);
  EXPECT_EQ(NumbersIn(0, 20).count(2), 0u);
  EXPECT_EQ(NumbersIn(24, width).count(1), 0u);
  const SAILand* west = map->GetLand(1);
  ASSERT_NE(west, nullptr);
  const SAILandRecord full = AILandRecordOf(*west);
  EXPECT_EQ(full.dwNumber, 1u);
  EXPECT_GT(full.dwCellCount, 10u * 15u);
  EXPECT_LE(full.iMaxX, 19);
  EXPECT_LE(full.iMinX, full.mpSeed.sp.x);
  // The centre is the middle of the extent, the radius the larger half.
  EXPECT_EQ(full.sCentreX, (full.iMinX + full.iMaxX) / 2);
  EXPECT_EQ(full.sCentreY, (full.iMinY + full.iMaxY) / 2);
  EXPECT_FLOAT_EQ(full.fRadius, static_cast<float>(std::max((full.iMaxX - full.iMinX) / 2, (full.iMaxY - full.iMinY) / 2)));
  // The seed: the first walkable cell of the scan, on the map.
  EXPECT_TRUE(full.mpSeed.eidMap.SameEntity(world.MapEntity()->Id));
  EXPECT_GE(full.mpSeed.sp.x, 2);
  EXPECT_GE(full.mpSeed.sp.y, 2);
  const SAILandRecord east = AILandRecordOf(*map->GetLand(2));
  EXPECT_GE(east.iMinX, 24);
  EXPECT_EQ(east.mpSeed.sp.y, full.mpSeed.sp.y);
  // Analysed again, the same numbers.
  map->AnalyseLands();
  EXPECT_EQ(map->GetLandCount(), 2u);
  EXPECT_EQ(Word(40, 30), 2u);
}

TEST_F(AILandAnalysis, CellsOnlyTheBordersReachAreNeverSeeds) {
  // A strip of the two low-side columns and one of the three high-side
  // columns, each walled off: no land is seeded there.
  Water(2, 3);
  Water(width - 4, width - 3);
  map->AnalyseLands();
  EXPECT_EQ(NumbersIn(0, 2), std::set<DWORD>{0});
  EXPECT_EQ(NumbersIn(width - 3, width), std::set<DWORD>{0});
  EXPECT_EQ(map->GetLandCount(), 1u);
  EXPECT_EQ(Word(30, 30), 1u);
}

TEST_F(AILandAnalysis, GetLandAtReadsTheRingAndOpenWaterIsNoLand) {
  Water(10, 54);
  map->AnalyseLands();
  ASSERT_EQ(map->GetLandCount(), 2u);
  EXPECT_EQ(map->GetLandAt(Cell(5, 30)), 1u);
  // In the water, a land within the ring's 16 cells answers; far out none.
  EXPECT_EQ(map->GetLandAt(Cell(12, 30)), 1u);
  EXPECT_EQ(map->GetLandAt(Cell(52, 30)), 2u);
  EXPECT_EQ(map->GetLandAt(Cell(32, 30)), 0u);
  EXPECT_EQ(map->GetLandAt(MapPos()), 0u);
}

TEST_F(AILandAnalysis, AnotherPlayerReadsTheSameNumbersOnceItHasThought) {
  Water(20, 24);
  CAIPlayer& other = NewPlayer(kAITestSlot);
  CAIP_Map* otherMap = AIEnsureMapPart(&other);
  // Before its first think it reads nothing.
  EXPECT_EQ(otherMap->GetLandSource(), nullptr);
  EXPECT_EQ(otherMap->GetLandAt(Cell(5, 30)), 0u);
  // It thinks before slot 12 analysed: the shared table is still empty.
  ThinkAt(other, 3, 99);
  ASSERT_EQ(otherMap->GetLandSource(), map);
  EXPECT_EQ(otherMap->GetLandAt(Cell(5, 30)), 0u);
  EXPECT_EQ(otherMap->GetSharedLand(1), nullptr);
  map->AnalyseLands();
  // The grids are shared, not copied: the numbers are there at once.
  EXPECT_EQ(otherMap->GetLandAt(Cell(5, 30)), 1u);
  EXPECT_EQ(otherMap->GetLandAt(Cell(40, 30)), 2u);
  EXPECT_EQ(otherMap->GetSharedLand(2), map->GetLand(2));
  // An entity's land: through its footprint or its position.
  SEntity* worker = world.Spawn(CAITestWorld::IndexOf(15), kAITestSlot, 40, 30);
  ASSERT_NE(worker, nullptr);
  SAIEntity* workerRecord = other.GetEntityRecord(worker);
  workerRecord->Bind(&other, worker);
  EXPECT_EQ(otherMap->GetLandOfEntity(workerRecord), 2u);
  EXPECT_EQ(otherMap->GetLandRecordOfEntity(workerRecord), map->GetLand(2));
  EXPECT_EQ(otherMap->GetLandOfEntity(nullptr), 0u);
  workerRecord->ReleaseRecord();
}

TEST_F(AILandAnalysis, MarkLandMarksOneLandsCellsAndLandZeroNothing) {
  Water(20, 24);
  map->AnalyseLands();
  const EntityId id = world.MapEntity()->Id;
  map->MarkLand(2);
  EXPECT_EQ(CMapMarkGrid::MarkAt(id, 40, 30), 1);
  EXPECT_EQ(CMapMarkGrid::MarkAt(id, 5, 30), 0);
  EXPECT_EQ(CMapMarkGrid::MarkAt(id, 21, 30), 0);
  map->MarkLand(0);
  LONG w = 0;
  LONG h = 0;
  const BYTE* marks = CMapMarkGrid::Find(id, &w, &h);
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(w, width);
  DWORD marked = 0;
  for (LONG i = 0; i < w * h; ++i) marked += marks[i];
  EXPECT_EQ(marked, 0u);
}

TEST_F(AILandAnalysisLarge, TheTableStopsNumberingAtItsBoundAndLaterCellsKeepLandZero) {
  // Dry cells at odd columns of odd rows, water all round each: every one
  // its own land, more of them than the table's 16,383 numbers.
  CMapGrid* grid = Cell(0, 0).GetMapGrid();
  for (LONG y = 0; y < depth; ++y)
    for (LONG x = 0; x < width; ++x)
      if (x % 2 == 0 || y % 2 == 0)
        for (int layer = 0; layer < 2; ++layer) SetCellCode(grid, x, y, 2, layer);
  PendingGridUpdates::Flush();
  map->AnalyseLands();
  ASSERT_EQ(map->GetLandCount(), CAIP_Map::kLandTableSize - 1);
  EXPECT_EQ(map->GetLand(CAIP_Map::kLandTableSize - 1)->dwNumber, CAIP_Map::kLandTableSize - 1);
  EXPECT_EQ(map->GetLand(CAIP_Map::kLandTableSize), nullptr);
  // The last rows' pockets were reached after the bound: land 0.
  EXPECT_EQ(Word(width - 5, depth - 5), 0u);
  EXPECT_EQ(map->GetLandAt(Cell(width - 5, depth - 5)), 0u);
}

}  // namespace
