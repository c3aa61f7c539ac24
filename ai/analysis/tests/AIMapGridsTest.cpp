// The computer player's map records: the byte table of a map level's
// walking distances and the bit grid over cells, with their sizes, origins
// and what they do when the memory cannot supply them.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/analysis/AIBitGrid.h"
#include "ai/analysis/AIMapDistanceMapTable.h"
#include "ai/objects/tests/AITestSupport.h"
#include "world/tests/FakeWorld.h"

namespace {

// The tests' computer players beside a fake world of map grids; the
// program's world access is put back after it.
class AIMapGrids : public AITest {
 protected:
  struct SKeepAccess {
    IWorldAccess* pKept = GetWorldAccess();
    ~SKeepAccess() { SetWorldAccess(pKept); }
  } m_Keep;
  FakeWorld fake;
  SWorld world;
};

TEST_F(AIMapGrids, ATableHasHalfTheLevelPlusOneCellsAllUnreached) {
  CAIPlayer& player = NewPlayer(1);
  const struct {
    LONG width, height;
    DWORD tableWidth, tableHeight;
  } cases[] = {{7, 5, 4, 3}, {8, 6, 5, 4}, {1, 1, 1, 1}, {64, 2, 33, 2}};
  WORD slot = 1;
  for (const auto& k : cases) {
    FakeEntity& map = fake.AddMap(slot++, &world, k.width, k.height);
    const DWORD before = AIBlocksInUse(player);
    auto* table = AINew<CAIMapDistance_MapTable>(&player, &player, map.grid);
    EXPECT_EQ(table->GetLevel(), map.grid);
    EXPECT_EQ(table->GetWidth(), k.tableWidth) << k.width;
    EXPECT_EQ(table->GetHeight(), k.tableHeight) << k.height;
    EXPECT_EQ(table->m_dwCellSize, 2u);
    ASSERT_EQ(table->GetCellCount(), k.tableWidth * k.tableHeight);
    for (DWORD i = 0; i < table->GetCellCount(); ++i) ASSERT_EQ(table->GetCells()[i], 255) << i;
    EXPECT_STREQ(table->GetClassName(), "CAIMapDistance_MapTable");
    // The object and its bytes, both gone with it.
    EXPECT_EQ(AIBlocksInUse(player), before + 2);
    table->Delete();
    EXPECT_EQ(AIBlocksInUse(player), before);
  }
  // A level whose grid gives no size: one cell.
  auto* table = AINew<CAIMapDistance_MapTable>(&player, &player, nullptr);
  EXPECT_EQ(table->GetCellCount(), 1u);
  table->Delete();
}

TEST_F(AIMapGrids, ATableTheMemoryCannotHoldIsRefusedWithNothingLeft) {
  CAIPlayer& player = NewPlayer(1);
  FakeEntity& map = fake.AddMap(1, &world, 4, 4);
  SMapGridInfo& info = reinterpret_cast<FakeGrid*>(map.grid)->info;
  info.width = 0x7FFFFFFF;
  info.height = 0x7FFFFFFF;
  const DWORD before = AIBlocksInUse(player);
  DWORD code = XXX_OK;
  try {
    AINew<CAIMapDistance_MapTable>(&player, &player, map.grid);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_OUTOFMEMORY);
  EXPECT_EQ(AIBlocksInUse(player), before);
}

TEST_F(AIMapGrids, ACopiedTableHasBytesOfItsOwn) {
  CAIPlayer& player = NewPlayer(1);
  FakeEntity& map = fake.AddMap(1, &world, 7, 5);
  auto* table = AINew<CAIMapDistance_MapTable>(&player, &player, map.grid);
  table->GetCells()[5] = 17;
  // A copy is made for the current computer player.
  CAIPlayer* const kept = g_pAICurrentPlayer;
  g_pAICurrentPlayer = &player;
  const DWORD before = AIBlocksInUse(player);
  auto* copy = static_cast<CAIMapDistance_MapTable*>(table->Clone());
  g_pAICurrentPlayer = kept;
  EXPECT_EQ(AIBlocksInUse(player), before + 2);
  ASSERT_NE(copy->GetCells(), table->GetCells());
  EXPECT_EQ(std::memcmp(copy->GetCells(), table->GetCells(), table->GetCellCount()), 0);
  table->Delete();
  EXPECT_EQ(copy->GetCells()[5], 17);
  copy->Delete();
}

TEST_F(AIMapGrids, AGridHoldsItsBitsRowAfterRow) {
  CAIPlayer& player = NewPlayer(1);
  CAIBitGrid grid;
  EXPECT_EQ(grid.bitCount, 0);
  EXPECT_EQ(grid.words, nullptr);
  EXPECT_FALSE(grid.TestCell(0, 0));
  grid.Setup(&player, 5, 3, 1, MapPos());
  EXPECT_EQ(grid.bitCount, 15);
  EXPECT_EQ(grid.width, 5);
  EXPECT_EQ(grid.height, 3);
  EXPECT_EQ(grid.fromScratch, 0);
  EXPECT_EQ(grid.GetCellSize(), 1);
  EXPECT_EQ(grid.GetOriginX(), 0);
  EXPECT_EQ(grid.GetOriginY(), 0);
  ASSERT_NE(grid.words, nullptr);
  EXPECT_EQ(grid.words[0], 0u);
  grid.SetCell(4, 2);
  EXPECT_EQ(grid.words[0], 1u << 14);
  EXPECT_TRUE(grid.TestCell(4, 2));
  EXPECT_TRUE(grid.Test2D(4, 2));
  // Outside the grid: nothing set, every test clear.
  for (const auto& [x, y] : {std::pair{5, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
    grid.SetCell(x, y);
    EXPECT_FALSE(grid.TestCell(x, y));
  }
  EXPECT_EQ(grid.words[0], 1u << 14);
  // Laid out again: the old words go, the new ones are clear.
  const DWORD before = AIBlocksInUse(player);
  grid.Setup(&player, 40, 1, 1, MapPos());
  EXPECT_EQ(grid.bitCount, 40);
  EXPECT_EQ(AIBlocksInUse(player), before);
  EXPECT_EQ(grid.words[0], 0u);
  EXPECT_EQ(grid.words[1], 0u);
  grid.SetCell(39, 0);
  EXPECT_EQ(grid.words[1], 1u << 7);
  grid.Init();
  EXPECT_EQ(grid.words, nullptr);
  EXPECT_EQ(AIBlocksInUse(player), before - 1);
}

TEST_F(AIMapGrids, TheOriginIsTheCentresCellByTheCellSizeTowardZero) {
  CAIPlayer& player = NewPlayer(1);
  // A grid whose origin lies at (3, -10): its cell (6, 5) is (9, -5).
  FakeEntity& map = fake.AddMap(1, &world, 20, 20, 3, -10);
  MapPos centre;
  centre.eidMap = map.id;
  centre.sp = {6, 5, 0};
  const struct {
    BYTE cellSize;
    SHORT x, y;
  } cases[] = {{2, 4, -2}, {1, 9, -5}, {4, 2, -1}, {0, 9, -5}};
  for (const auto& k : cases) {
    CAIBitGrid grid;
    grid.Setup(&player, 3, 3, k.cellSize, centre);
    EXPECT_EQ(grid.GetOriginX(), k.x) << int(k.cellSize);
    EXPECT_EQ(grid.GetOriginY(), k.y) << int(k.cellSize);
  }
  // A position that is not valid: (0, 0).
  MapPos off = centre;
  off.sp = {20, 5, 0};
  CAIBitGrid grid;
  grid.Setup(&player, 3, 3, 2, off);
  EXPECT_EQ(grid.GetOriginX(), 0);
  EXPECT_EQ(grid.GetOriginY(), 0);
}

TEST_F(AIMapGrids, AGridTheMemoryCannotHoldIsEmptyAndTestsClear) {
  CAIPlayer& player = NewPlayer(1);
  const DWORD before = AIBlocksInUse(player);
  // 2^31 bits do not fit the 31 bits of the count (2^31 - 1 would take
  // 256 MiB, too much for a unit test).
  CAIBitGrid grid;
  grid.Setup(&player, 65536, 32768, 1, MapPos());
  EXPECT_EQ(grid.bitCount, 0);
  EXPECT_EQ(grid.words, nullptr);
  EXPECT_FALSE(grid.TestCell(0, 0));
  EXPECT_FALSE(grid.TestCell(65535, 32767));
  grid.SetCell(1, 1);
  grid.Setup(&player, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, MapPos());
  EXPECT_EQ(grid.bitCount, 0);
  EXPECT_FALSE(grid.TestCell(3, 3));
  // Nothing to hold: no words either.
  grid.Setup(&player, 0, 7, 1, MapPos());
  EXPECT_EQ(grid.words, nullptr);
  EXPECT_FALSE(grid.TestCell(0, 0));
  EXPECT_EQ(AIBlocksInUse(player), before);
}

}  // namespace
