/*
 * Checks the marker grid of the map entity, one byte per cell: how it is found, how its bits are
 * cleared and how occupied cells are written into it. Occupants are set in layer 1 of the source
 * CMapGrid, and the results are read back from the marker bytes. The fixture builds a new world
 * for each test, but the marker state is global and has to be reset by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MarkerGrids.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"

namespace {

struct MarkerGridsTest : ::testing::Test {
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    // Without this reset, a 1 left by an earlier test would satisfy the ucCleared check even if
    // clearing never set it.
    g_MarkerState.ucCleared = 0;
  }
  void TearDown() override { w.reset(); }
  SMarkerGrid* Main() { return GetEntityMarkerGrid(w->World().MapEntity()); }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(MarkerGridsTest, TheMainGridIsTheMapEntitysSizedToItsWalkableGrid) {
  SMarkerGrid* grid = Main();
  ASSERT_NE(grid, nullptr);
  const CMapGrid* source = w->World().MapEntity()->GetOnShelter()->pMapGrid;
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(grid->pSource, source);
  EXPECT_EQ(grid->dwWidth, source->m_dwColumns);
  EXPECT_EQ(grid->dwHeight, source->m_dwRows);
  EXPECT_EQ(ClearMarkerBits(0x01), grid);
  // An entity without OnShelter data has no grid.
  EXPECT_EQ(GetEntityMarkerGrid(w->Spawn(TT_SOLDIER, 4, 4)), nullptr);
}

TEST_F(MarkerGridsTest, ClearingOneBitKeepsEveryOtherBitOfEveryCell) {
  SMarkerGrid* grid = Main();
  ASSERT_NE(grid, nullptr);
  ASSERT_FALSE(grid->IsEmpty());
  // The product wraps to a byte: cell 7 gets 259, stored as 3, and clearing bit 0 must leave 2. As
  // 37 is odd, 256 consecutive cells take every byte value once.
  for (std::size_t i = 0; i < grid->cells.size(); ++i) grid->cells[i] = static_cast<BYTE>(i * 37);
  ClearMarkerBits(0x01);
  for (std::size_t i = 0; i < grid->cells.size(); ++i)
    ASSERT_EQ(grid->cells[i], static_cast<BYTE>((i * 37) & 0xFE)) << i;
  // The argument is a mask of bits, not a bit number, so 255 empties the whole byte.
  ClearMarkerBits(255);
  for (BYTE cell : grid->cells) ASSERT_EQ(cell, 0);
}

TEST_F(MarkerGridsTest, ClearingAllGridsZeroesThemAndSetsTheState) {
  SMarkerGrid* grid = Main();
  ASSERT_NE(grid, nullptr);
  // Marking the first and last cells exposes a clear that stops short at either end.
  grid->cells.front() = 0x81;
  grid->cells.back() = 0x02;
  ClearAllMarkerGrids();
  EXPECT_EQ(g_MarkerState.ucCleared, 1);
  for (BYTE cell : grid->cells) ASSERT_EQ(cell, 0);
}

TEST_F(MarkerGridsTest, OccupiedCellsOverwriteTheWholeByte) {
  SMarkerGrid* grid = Main();
  ASSERT_NE(grid, nullptr);
  SEntity* own = w->Spawn(TT_SOLDIER, 2, 2, 1);
  SEntity* nobody = w->Spawn(TT_SOLDIER, 6, 6, 0);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(nobody, nullptr);
  CMapGrid* source = w->World().MapEntity()->GetOnShelter()->pMapGrid;
  // Saved row by row, so saved[i] lines up with CellAtIndex(1, i) when the occupants are put back
  // at the end.
  std::vector<SEntity*> saved;
  for (LONG y = 0; y < static_cast<LONG>(source->m_dwRows); ++y)
    for (LONG x = 0; x < static_cast<LONG>(source->m_dwColumns); ++x) saved.push_back(source->GetCell(1, x, y)->pOccupant);
  for (std::size_t i = 0; i < saved.size(); ++i) source->CellAtIndex(1, i)->pOccupant = nullptr;
  source->GetCell(1, 3, 1)->pOccupant = own;
  source->GetCell(1, 0, 2)->pOccupant = nobody;
  // With every byte prefilled, a mark that was merely ORed in, or an empty cell that was skipped,
  // would leave 0xF0 bits behind.
  std::fill(grid->cells.begin(), grid->cells.end(), BYTE{0xF0});
  MarkOccupiedCells(grid, 1);
  for (DWORD y = 0; y < grid->dwHeight; ++y)
    for (DWORD x = 0; x < grid->dwWidth; ++x) {
      const BYTE expected = x == 3 && y == 1 ? 1 : x == 0 && y == 2 ? 2 : 0;
      ASSERT_EQ(*grid->At(x, y), expected) << x << "," << y;
    }
  // The whole walk: cleared first, then marked again.
  g_MarkerState.ucCleared = 0;
  MarkAllOccupiedCells(1);
  EXPECT_EQ(g_MarkerState.ucCleared, 1);
  EXPECT_EQ(*grid->At(3, 1), 1);
  EXPECT_EQ(*grid->At(0, 2), 2);
  for (std::size_t i = 0; i < saved.size(); ++i) source->CellAtIndex(1, i)->pOccupant = saved[i];
}

TEST_F(MarkerGridsTest, AGridWithoutWidthOrHeightIsLeftUntouched) {
  const CMapGrid* source = w->World().MapEntity()->GetOnShelter()->pMapGrid;
  for (const auto& [width, height] : std::vector<std::pair<DWORD, DWORD>>{{0, 3}, {3, 0}}) {
    SMarkerGrid grid;
    grid.dwWidth = width;
    grid.dwHeight = height;
    // Three cells exist although width times height is 0, so a loop running over the cell vector
    // instead of the dimensions would change them.
    grid.cells = {7, 7, 7};
    grid.pSource = source;
    ClearMarkerGrid(&grid);
    MarkOccupiedCells(&grid, 0);
    EXPECT_EQ(grid.cells, (std::vector<BYTE>{7, 7, 7})) << width << "x" << height;
  }
  // These last calls have no expectation; they only have to return, two of them with a null grid.
  SetMarkerDisplay(1, 5);
  ClearMarkerGrid(nullptr);
  MarkOccupiedCells(nullptr, 0);
}

}  // namespace
