// The cliff-piece grid: half cells, listing and claiming, removal, the
// check of a cell, the rebuild from the map's pieces and the shift.
#include <gtest/gtest.h>

#include "editor/data/CliffFootprintGrid.h"
#include "editor/data/EditorMap.h"
#include "editor/data/tests/EditorMapFakes.h"

namespace {

// Gives each test its own 64 x 64 map, whose grid is reached through map.m_pFootprints, and one
// shape table whose quadrants differ in what they cover and claim. The scenario is declared before
// the map because the map is built with its address.
class CliffFootprintGridTest : public ::testing::Test {
 protected:
  // A quadrant reads as offset x, offset y, width, height and a claim mask stored row by row. With
  // {1, 0, 1, 0} placed at (20, 30), entries 0 and 2 claim (20, 30) and (20, 31), and the right
  // column is covered without being claimed.
  CliffFootprintGridTest() : map(64, 64, &scenario) {
    // Quadrant 0: two by two from the placement cell, the left column
    // claimed; quadrant 1: one cell, claimed.
    table.aQuadrants[0] = {0, 0, 2, 2, {1, 0, 1, 0}};
    table.aQuadrants[1] = {0, 0, 1, 1, {1}};
    table.aQuadrants[2] = {-1, -1, 1, 1, {1}};
    // A zero mask makes a piece that is listed in its half cell but never becomes the mark, which
    // several tests rely on.
    table.aQuadrants[3] = {0, 0, 1, 1, {0}};
    placement.table = &table;
  }

  SEditorMapTestScenario scenario;
  CFakeEditorMapSite site;
  CFakeCliffPlacement placement;
  CEditorMap map;
  SCliffShapeTable table;
  SEntityType pieceType;
};

// 65 / 2 gives 32 half cells, which hold columns 0 to 63. The two-wide piece at 63 also reaches
// column 64, whose half cell 32 does not exist, so that part is left out and lookups there give an
// empty list or null.
TEST_F(CliffFootprintGridTest, OddWidthRoundsDownAndTheLastColumnIsNotRecorded) {
  CCliffFootprintGrid grid(65, 65);
  EXPECT_EQ(grid.GetHalfWidth(), 32);
  EXPECT_EQ(grid.GetHalfHeight(), 32);
  SCliffShapeTable wide;
  wide.aQuadrants[0] = {0, 0, 2, 1, {1, 1}};
  SEntity piece;
  piece.Clear();
  const CliffFootprint* record = grid.Add(63, 10, &piece, &wide, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(grid.GetListed(63, 10).size(), 1u);
  EXPECT_EQ(grid.GetMark(63, 10), record);
  EXPECT_TRUE(grid.GetListed(64, 10).empty());
  EXPECT_EQ(grid.GetMark(64, 10), nullptr);
  EXPECT_EQ(grid.GetMark(-1, 10), nullptr);
}

// Cells 10 and 11 share half cell 5 on both axes, so all three pieces land in one list, newest
// first, and a mark set through (10, 10) is also read at (11, 11).
TEST_F(CliffFootprintGridTest, PiecesTouchingOneHalfCellAreBothListedAndTheLaterClaimerMarks) {
  CCliffFootprintGrid& grid = *map.m_pFootprints;
  SEntity a, b, c;
  for (SEntity* e : {&a, &b, &c}) e->Clear();
  // a claims cell (10, 10); b touches (11, 10) in the same half cell
  // without claiming it; c claims (11, 11) later.
  const CliffFootprint* ra = grid.Add(10, 10, &a, &table, 1);
  const CliffFootprint* rb = grid.Add(11, 10, &b, &table, 3);
  EXPECT_EQ(grid.GetMark(11, 11), ra);
  const CliffFootprint* rc = grid.Add(11, 11, &c, &table, 1);
  const auto listed = grid.GetListed(10, 10);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], rc);
  EXPECT_EQ(listed[1], rb);
  EXPECT_EQ(listed[2], ra);
  EXPECT_EQ(grid.GetMark(10, 10), rc);
  // A shape touching a half cell twice is listed there once.
  SEntity d;
  d.Clear();
  // Quadrant 0 at (20, 20) covers four cells, all of them in half cell (10, 10), so the list would
  // hold four entries if it were filled per cell.
  grid.Add(20, 20, &d, &table, 0);
  EXPECT_EQ(grid.GetListed(21, 21).size(), 1u);
  EXPECT_EQ(grid.GetRecordCount(), 4u);
}

// Angles wrap into one turn, so -90 counts as 270 and 450 as 90. The next quadrant begins slightly
// before the right angle: 89.0 is still 0 but 89.6 is already 1.
TEST_F(CliffFootprintGridTest, QuadrantsOfTheDirection) {
  const struct {
    float degrees;
    int quadrant;
  } cases[] = {{0.0f, 0}, {89.0f, 0}, {89.6f, 1}, {90.0f, 1}, {179.0f, 1}, {180.0f, 2}, {269.0f, 2},
               {270.0f, 3}, {-90.0f, 3}, {359.0f, 3}, {360.0f, 0}, {-360.0f, 0}, {-1.0f, 3}, {450.0f, 1}};
  for (const auto& c : cases) EXPECT_EQ(CliffQuadrantOfDirection(c.degrees), c.quadrant) << c.degrees;
}

TEST_F(CliffFootprintGridTest, RemovingAPieceFlagsEveryCellItClaimed) {
  CCliffFootprintGrid& grid = *map.m_pFootprints;
  SEntity piece;
  piece.Clear();
  CliffFootprint* record = grid.Add(20, 30, &piece, &table, 0);
  EXPECT_EQ(grid.Remove(map, record), &piece);
  // Flags are kept per cell, not per half cell: (21, 30) shares the half cell of (20, 30) and
  // still stays 0, because the piece did not claim it.
  auto flags = [&](LONG x, LONG y) { return map.m_pCellStacks[map.GetCellIndex(x, y)].ucFlags; };
  EXPECT_EQ(flags(20, 30), kCliffCellRebuild);
  EXPECT_EQ(flags(20, 31), kCliffCellRebuild);
  EXPECT_EQ(flags(21, 30), 0);
  EXPECT_EQ(flags(21, 31), 0);
  EXPECT_EQ(grid.GetMark(20, 30), nullptr);
  EXPECT_TRUE(grid.GetListed(20, 30).empty());
  EXPECT_EQ(grid.GetRecordCount(), 0u);
  EXPECT_EQ(grid.GetFreeCount(), 1u);
  // The released record is taken again before a new one is made.
  EXPECT_EQ(grid.Add(40, 40, &piece, &table, 1), record);
  EXPECT_EQ(grid.GetFreeCount(), 0u);
}

// The mark of the shared half cell already belongs to b when a is removed, so removal may clear a
// mark only if it is the removed record's own.
TEST_F(CliffFootprintGridTest, RemovingTheEarlierClaimerKeepsTheLaterOnesMark) {
  CCliffFootprintGrid& grid = *map.m_pFootprints;
  SEntity a, b;
  a.Clear();
  b.Clear();
  CliffFootprint* ra = grid.Add(10, 10, &a, &table, 1);
  const CliffFootprint* rb = grid.Add(11, 11, &b, &table, 1);
  grid.Remove(map, ra);
  EXPECT_EQ(grid.GetMark(10, 10), rb);
}

TEST_F(CliffFootprintGridTest, CheckCellRemovesThePiecesThatNoLongerFit) {
  CCliffFootprintGrid& grid = *map.m_pFootprints;
  SEntity a, b;
  a.Clear();
  b.Clear();
  grid.Add(10, 10, &a, &table, 1);
  grid.Add(11, 10, &b, &table, 3);
  // Misfits are keyed by the placement cell. The check at (11, 11) still finds a, placed at (10,
  // 10), through the half cell they share, and b stays listed.
  placement.misfits[{10, 10}] = true;
  EXPECT_TRUE(grid.CheckCell(map, 11, 11));
  ASSERT_EQ(placement.removed.size(), 1u);
  EXPECT_EQ(placement.removed[0], &a);
  EXPECT_EQ(grid.GetListed(10, 10).size(), 1u);
  // Unmarked now: b touches but does not claim.
  EXPECT_FALSE(grid.CheckCell(map, 10, 10));
  EXPECT_FALSE(grid.CheckCell(map, 200, 10));
}

TEST_F(CliffFootprintGridTest, RebuildRecordsEveryCliffPieceInItsQuadrant) {
  pieceType.dwFlags = kCliffPieceTypeFlag;
  SEntityType rock;
  SEntity* turned = site.Add(&pieceType, 30, 30);
  turned->Dir = 89.7f;
  SEntity* back = site.Add(&pieceType, 40, 40);
  back->Dir = -90.0f;
  site.Add(&rock, 12, 12);
  CCliffFootprintGrid& grid = *map.m_pFootprints;
  grid.Rebuild(map);
  EXPECT_EQ(grid.GetRecordCount(), 2u);
  ASSERT_NE(grid.GetMark(30, 30), nullptr);
  EXPECT_EQ(grid.GetMark(30, 30)->iQuadrant, 1);
  EXPECT_EQ(grid.GetMark(30, 30)->pEntity, turned);
  // Direction -90 selects quadrant 3, which claims nothing, so this piece has no mark and can only
  // be found through the list.
  EXPECT_TRUE(grid.GetListed(40, 40).size() == 1u && grid.GetListed(40, 40)[0]->iQuadrant == 3);
  EXPECT_EQ(grid.GetMark(12, 12), nullptr);
  // Again: nothing doubled.
  grid.Rebuild(map);
  EXPECT_EQ(grid.GetRecordCount(), 2u);
}

TEST_F(CliffFootprintGridTest, ShiftRemovesThePiecesThatNoLongerFitAndRebuilds) {
  pieceType.dwFlags = kCliffPieceTypeFlag;
  SEntity* keep = site.Add(&pieceType, 10, 10);
  keep->Dir = 90.0f;
  SEntity* lose = site.Add(&pieceType, 20, 20);
  lose->Dir = 90.0f;
  CCliffFootprintGrid& grid = *map.m_pFootprints;
  grid.Rebuild(map);
  // The entities moved by (2, 2) first, as a resize does.
  for (SEntity* e : site.onMap) {
    e->spPos.x = static_cast<SHORT>(e->spPos.x + 2);
    e->spPos.y = static_cast<SHORT>(e->spPos.y + 2);
  }
  // The key is the cell after the move, (20, 20) plus (2, 2), since Shift tests the entities where
  // they now stand.
  placement.misfits[{22, 22}] = true;
  grid.Shift(map, 2, 2);
  ASSERT_EQ(placement.removed.size(), 1u);
  EXPECT_EQ(placement.removed[0], lose);
  // The fake keeps the removed piece on the map: the rebuild lists both.
  EXPECT_NE(grid.GetMark(12, 12), nullptr);
  EXPECT_EQ(grid.GetMark(10, 10), nullptr);
}

}  // namespace
