// Shape iteration: plain, scaled and fine walks, the map-position iterator and
// the flagged-cell test.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/shapes/ShapeIterator.h"
#include "world/tests/FakeEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// EnsureShapeTable runs before each test because the tests look shapes up with GetGridShape as
// soon as they start.
class ShapeIteratorTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureShapeTable(); }

  FakeWorld fake;
  // Built from fake, so it must stay declared after it: members are constructed in declaration
  // order. The world is 64 x 48 cells, and the edge cases below depend on those two numbers.
  FakeEntityGrid grid{fake, 64, 48};
};

// Walks the iterator to its end and keeps the order of the cells, but drops their level. The
// iterator is used up afterwards, so a test that wants a second walk has to call Init again.
Cells Drain(CShapeIterator& it) {
  Cells cells;
  CellPos cell;
  while (it.Next(&cell)) cells.emplace_back(cell.x, cell.y);
  return cells;
}

// The range cells of a shape up to a range, placed at (x, y).
Cells RangeCells(int shape, int range, int x, int y) {
  // The shape must have a range vector; there is no null check here.
  const RangeVector* rv = GetGridShape(shape)->pRangeVector;
  Cells cells;
  // aiCount is cumulative: aiCount[range] is the number of leading cells within that range, so the
  // cells up to range 2 are entries 0 to aiCount[2] - 1. No clipping happens here, so the result
  // may hold negative coordinates.
  for (LONG i = 0; i < rv->aiCount[range]; ++i) cells.emplace_back(x + rv->pRangeCells[i].dx, y + rv->pRangeCells[i].dy);
  return cells;
}

}  // namespace

TEST_F(ShapeIteratorTest, WalksTheRangeVectorNearestFirst) {
  CShapeIterator it;
  // The 3 after the origin is the level, which has to come back unchanged in every cell. The 2 is
  // the range, and the null clip stands for the whole world.
  it.Init(&grid.world, 20, 20, 3, GetGridShape(1), 2, nullptr);
  std::vector<CellPos> cells;
  CellPos cell;
  while (it.Next(&cell)) cells.push_back(cell);
  const RangeVector* rv = GetGridShape(1)->pRangeVector;
  // An ASSERT, because the loop below reads the first four placed cells and needs them to exist.
  ASSERT_EQ(static_cast<LONG>(cells.size()), rv->aiCount[2]);
  Cells placed;
  for (const CellPos& c : cells) {
    EXPECT_EQ(c.level, 3);
    placed.emplace_back(c.x, c.y);
  }
  EXPECT_EQ(placed, RangeCells(1, 2, 20, 20));
  // The footprint (distance 0) comes first, its four cells before any other.
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(placed[static_cast<size_t>(i)].first, 20);
    EXPECT_LE(placed[static_cast<size_t>(i)].first, 21);
    EXPECT_GE(placed[static_cast<size_t>(i)].second, 20);
    EXPECT_LE(placed[static_cast<size_t>(i)].second, 21);
  }
  // After the walk fDistance still holds the distance of the last cell handed out, which is the
  // entry just before aiCount[2].
  EXPECT_EQ(it.fDistance, rv->pRangeCells[rv->aiCount[2] - 1].fDistance);
}

TEST_F(ShapeIteratorTest, RangeAboveThirtyWalksRangeThirty) {
  CShapeIterator far;
  far.Init(&grid.world, 32, 24, 0, GetGridShape(0), 45, nullptr);
  // The range is cut to 30 in Init already, before any cell is read, so 45 and 30 give the same
  // cells in the same order.
  EXPECT_EQ(far.ucRange, 30);
  CShapeIterator thirty;
  thirty.Init(&grid.world, 32, 24, 0, GetGridShape(0), 30, nullptr);
  EXPECT_EQ(Drain(far), Drain(thirty));
}

TEST_F(ShapeIteratorTest, ShapeWithoutRangeVectorGivesNothing) {
  // Shapes 20 and 30 have no range vector, and the third case has no shape at all. All three must
  // end on the first Next instead of reading through a null pointer.
  for (CGridShape* shape : {GetGridShape(20), GetGridShape(30), static_cast<CGridShape*>(nullptr)}) {
    CShapeIterator it;
    it.Init(&grid.world, 10, 10, 0, shape, 5, nullptr);
    EXPECT_TRUE(Drain(it).empty());
  }
}

TEST_F(ShapeIteratorTest, CellsOutsideTheClipAreSkippedInOrder) {
  // At the map's corner only the inside cells come, in the same order.
  CShapeIterator corner;
  corner.Init(&grid.world, 0, 0, 0, GetGridShape(0), 3, nullptr);
  Cells expected;
  for (const auto& c : RangeCells(0, 3, 0, 0)) {
    // Only the lower edges can cut anything here: range 3 around (0, 0) stays far below 64 and 48.
    if (c.first >= 0 && c.second >= 0) expected.push_back(c);
  }
  EXPECT_EQ(Drain(corner), expected);
  // Makes sure that the clip really removed cells; otherwise the comparison above would also pass
  // without any clipping.
  EXPECT_LT(expected.size(), RangeCells(0, 3, 0, 0).size());

  // An explicit rectangle: x0 <= x < x1 and y0 <= y < y1.
  const LONG clip[4] = {9, 10, 11, 11};
  CShapeIterator clipped;
  clipped.Init(&grid.world, 10, 10, 0, GetGridShape(0), 4, clip);
  Cells cells = Drain(clipped);
  // The walk goes by distance, so the cells are sorted before they are compared. With x from 9 to
  // 10 and y equal to 10, two cells remain out of the whole range 4 disc.
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ(cells, (Cells{{9, 10}, {10, 10}}));

  // The far edge of the world is exclusive.
  CShapeIterator edge;
  // Cell (63, 47) is the last one of the 64 x 48 world, so the range reaches past both far edges.
  edge.Init(&grid.world, 63, 47, 0, GetGridShape(0), 2, nullptr);
  for (const auto& c : Drain(edge)) {
    EXPECT_LT(c.first, 64);
    EXPECT_LT(c.second, 48);
  }
}

TEST_F(ShapeIteratorTest, SkipToRangePassesTheNearCells) {
  CShapeIterator it;
  it.Init(&grid.world, 20, 20, 0, GetGridShape(1), 4, nullptr);
  // Skipping range 0 drops the cells at distance 0, which for shape 1 are its own 2 x 2 cells. The
  // next cell is therefore the nearest one outside the footprint.
  it.SkipToRange(0);
  CellPos first;
  ASSERT_TRUE(it.Next(&first));
  const bool inFootprint = first.x >= 20 && first.x <= 21 && first.y >= 20 && first.y <= 21;
  EXPECT_FALSE(inFootprint);

  // A second Init rewinds the iterator, so the earlier skip and the cell already taken leave no
  // trace.
  it.Init(&grid.world, 20, 20, 0, GetGridShape(1), 4, nullptr);
  it.SkipToRange(2);
  const RangeVector* rv = GetGridShape(1)->pRangeVector;
  // The skip moves the index to aiCount[2], the first entry beyond range 2, so no cell has to be
  // walked to get there.
  EXPECT_EQ(it.iIndex, rv->aiCount[2]);
  ASSERT_TRUE(it.Next(&first));
  EXPECT_GT(XxxFloatToInt(it.fDistance), 2);
  // Skipping past the end leaves nothing.
  it.SkipToRange(30);
  EXPECT_FALSE(it.Next(&first));
}

TEST_F(ShapeIteratorTest, InitAtMapPosClipsToTheMapGrid) {
  const MapPos pos = grid.At(63, 47);
  CShapeIterator it;
  // Same map and point as pos, but with level 2 written in, to show that the level is taken from
  // the position.
  it.InitAtMapPos(MapPos{pos.eidMap, {63, 47, 2}, pos.fp}, 3, GetGridShape(0));
  EXPECT_EQ((std::vector<LONG>{it.iClipX0, it.iClipY0, it.iClipX1, it.iClipY1}), (std::vector<LONG>{0, 0, 64, 48}));
  CellPos cell;
  ASSERT_TRUE(it.Next(&cell));
  EXPECT_EQ(cell.x, 63);
  EXPECT_EQ(cell.y, 47);
  EXPECT_EQ(cell.level, 2);
  int count = 1;
  while (it.Next(&cell)) {
    EXPECT_LT(cell.x, 64);
    EXPECT_LT(cell.y, 48);
    ++count;
  }
  // Strictly fewer cells than the full range 3, since part of the disc around the corner cell lies
  // outside the map.
  EXPECT_LT(count, GetGridShape(0)->pRangeVector->aiCount[3]);
}

TEST_F(ShapeIteratorTest, ScaledStartDividesByTheScale) {
  struct SCase {
    int range;
    int scale;
    int coarseRange;
  };
  // The coarse range is range / scale rounded down, but a range above 0 gives at least 1, and 30
  // is the upper limit: 3 / 4 gives 1, 9 / 4 gives 2, and 60 / 1 gives 30.
  const SCase cases[] = {{0, 4, 0}, {1, 4, 1}, {3, 4, 1}, {4, 4, 1}, {9, 4, 2}, {9, 2, 4}, {60, 1, 30}};
  for (const SCase& c : cases) {
    CShapeIterator it;
    it.InitScaledOnWorld(grid.At(37, 22), c.range, 0, c.scale);
    EXPECT_EQ(it.ucRange, c.coarseRange) << c.range << "/" << c.scale;
    // The origin is divided with truncation as well: at scale 4 the cell (37, 22) becomes (9, 5),
    // and the clip becomes 16 x 12 coarse cells.
    EXPECT_EQ(it.sOriginX, 37 / c.scale);
    EXPECT_EQ(it.sOriginY, 22 / c.scale);
    EXPECT_EQ((std::vector<LONG>{it.iClipX0, it.iClipY0, it.iClipX1, it.iClipY1}),
              (std::vector<LONG>{0, 0, 64 / c.scale, 48 / c.scale}));
  }
  CShapeIterator onGrid;
  // The same start on the entity grid, here with shape 1 to show that the shape number is passed
  // on.
  onGrid.InitScaledOnGrid(grid.At(37, 22), 9, 1, 4);
  EXPECT_EQ(onGrid.pShape, GetGridShape(1));
  EXPECT_EQ((std::vector<LONG>{onGrid.iClipX1, onGrid.iClipY1}), (std::vector<LONG>{16, 12}));

  // NextScaled gives the fine origin of each coarse cell.
  CShapeIterator scaled;
  scaled.InitScaledOnWorld(grid.At(37, 22), 8, 0, 4);
  CellPos cell;
  ASSERT_TRUE(scaled.NextScaled(&cell));
  // Coarse cell (9, 5) times 4 gives (36, 20), the corner of the 4 x 4 block that contains (37,
  // 22), not the start cell itself.
  EXPECT_EQ(cell.x, 36);
  EXPECT_EQ(cell.y, 20);
  while (scaled.NextScaled(&cell)) {
    EXPECT_EQ(cell.x % 4, 0);
    EXPECT_EQ(cell.y % 4, 0);
  }
}

TEST_F(ShapeIteratorTest, NextFineExpandsEachCoarseCellRowByRow) {
  CShapeIterator coarse;
  coarse.InitScaledOnWorld(grid.At(20, 20), 4, 0, 2);
  CShapeIterator fine;
  // Two iterators with the same start run side by side: one gives the block origins, the other the
  // cells inside those blocks.
  fine.InitScaledOnWorld(grid.At(20, 20), 4, 0, 2);
  CellPos origin;
  int coarseCells = 0;
  while (coarse.NextScaled(&origin)) {
    ++coarseCells;
    Cells got;
    // Scale 2 makes 2 x 2 = 4 fine cells per coarse cell, and x runs fastest within a block.
    for (int k = 0; k < 4; ++k) {
      CellPos cell;
      ASSERT_TRUE(fine.NextFine(&cell));
      got.emplace_back(cell.x - origin.x, cell.y - origin.y);
    }
    EXPECT_EQ(got, (Cells{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  }
  CellPos cell;
  EXPECT_FALSE(fine.NextFine(&cell));
  // Range 4 at scale 2 is coarse range 2. The start is far enough from the edges that no coarse
  // cell is clipped.
  EXPECT_EQ(coarseCells, GetGridShape(0)->pRangeVector->aiCount[2]);
}

TEST_F(ShapeIteratorTest, MapPosIteratorLeavesTheFootprintAndShiftsAway) {
  CGridShape* footprint = GetGridShape(1);
  CGridShape* second = GetGridShape(1);
  const MapPos start = grid.At(20, 20);
  CMapPosShapeIterator it;
  // Both shapes are the 2 x 2 square, so an output has to shift by up to one cell to keep the
  // second shape off the first.
  it.Init(footprint, second, start, 3);
  EXPECT_EQ(it.spCentre.x, 20 + footprint->spCenter.x);
  EXPECT_EQ(it.spCentre.y, 20 + footprint->spCenter.y);

  CShapeIterator base;
  base.Init(&grid.world, 20, 20, 0, footprint, 3, nullptr);
  // The plain walk skips distance 0 because the position iterator leaves the footprint out. From
  // here on the two give matching steps.
  base.SkipToRange(0);
  MapPos out;
  CellPos cell;
  int count = 0;
  while (it.Next(&out)) {
    // Advances in step with the loop condition; if the plain walk ended early, the two would no
    // longer describe the same cell.
    ASSERT_TRUE(base.Next(&cell));
    ++count;
    EXPECT_TRUE(out.eidMap.SameEntity(start.eidMap));
    EXPECT_EQ(out.fp.x, static_cast<float>(out.sp.x));
    // The second shape placed at the output still covers the walked cell and
    // does not share a cell with the footprint.
    const int dx = cell.x - out.sp.x;
    const int dy = cell.y - out.sp.y;
    bool covers = false;
    for (const CellPos& k : second->spCorners) covers = covers || (k.x == dx && k.y == dy);
    EXPECT_TRUE(covers) << cell.x << "," << cell.y;
    EXPECT_EQ(ShapesShareCellCount(start.sp, footprint, out.sp, second), 0) << cell.x << "," << cell.y;
  }
  EXPECT_FALSE(base.Next(&cell));
  // The cells up to range 3 without those at distance 0.
  EXPECT_EQ(count, footprint->pRangeVector->aiCount[3] - footprint->pRangeVector->aiCount[0]);
}

TEST_F(ShapeIteratorTest, MapPosIteratorCornerRuleExamples) {
  // Second shape a 2 x 2 square at centre (20, 20): a cell to the right takes
  // the left corners, a cell up-left takes the far corner (1, 1).
  struct SCase {
    CellPos cell;
    CellPos expected;
  };
  const SCase cases[] = {
      {{23, 20, 0}, {23, 20, 0}}, {{17, 18, 0}, {16, 17, 0}}, {{20, 23, 0}, {20, 23, 0}}, {{18, 22, 0}, {17, 22, 0}}};
  for (const SCase& c : cases) {
    CellPos out;
    // The output is the cell minus the chosen corner. For (17, 18) both axes lie below the centre,
    // so corner (1, 1) gives (16, 17); for (18, 22) only x does, which gives (17, 22). An axis
    // level with the centre takes corner 0.
    ShapeCornerToward(&out, {20, 20, 0}, GetGridShape(1), c.cell);
    EXPECT_EQ(out.x, c.expected.x) << c.cell.x << "," << c.cell.y;
    EXPECT_EQ(out.y, c.expected.y) << c.cell.x << "," << c.cell.y;
  }
}

TEST_F(ShapeIteratorTest, MapPosIteratorReplacesAShapeWithoutRangeVector) {
  CMapPosShapeIterator it;
  it.Init(GetGridShape(20), nullptr, grid.At(30, 30), 2);
  // Shape 20 has no range vector, so shape 0 takes its place as the footprint.
  EXPECT_EQ(it.pFootprint, GetGridShape(0));
  CShapeIterator single;
  single.Init(&grid.world, 30, 30, 0, GetGridShape(0), 2, nullptr);
  single.SkipToRange(0);
  MapPos out;
  CellPos cell;
  while (it.Next(&out)) {
    ASSERT_TRUE(single.Next(&cell));
    // With no second shape there is nothing to shift, so the output is the walked cell itself.
    EXPECT_EQ(out.sp.x, cell.x);
    EXPECT_EQ(out.sp.y, cell.y);
  }
  EXPECT_FALSE(single.Next(&cell));
}

TEST_F(ShapeIteratorTest, ShapeTouchesFlaggedCell) {
  // Two distinct addresses serve as keys here: the first gets shape 1 in typeShapes, the second
  // gets no entry.
  SEntityType* typeWithShape = reinterpret_cast<SEntityType*>(&grid);
  SEntityType* typeWithout = reinterpret_cast<SEntityType*>(&fake);
  grid.typeShapes[typeWithShape] = 1;
  const MapPos pos = grid.At(10, 10);  // map cell (5, 5)
  EXPECT_FALSE(ShapeTouchesFlaggedCell(typeWithShape, pos, true));
  // The 2 x 2 shape at map cell (5, 5) covers (5, 5) to (6, 6). Its far cell is flagged first,
  // since only a test of the whole shape can find it.
  grid.flagged.insert({6, 6});
  EXPECT_TRUE(ShapeTouchesFlaggedCell(typeWithShape, pos, true));
  // The flag cleared, or a type without a shape: the single cell under the
  // position.
  EXPECT_FALSE(ShapeTouchesFlaggedCell(typeWithShape, pos, false));
  EXPECT_FALSE(ShapeTouchesFlaggedCell(typeWithout, pos, true));
  // Now the cell directly under the position is flagged, which the single-cell test finds too.
  grid.flagged.insert({5, 5});
  EXPECT_TRUE(ShapeTouchesFlaggedCell(typeWithShape, pos, false));
  EXPECT_TRUE(ShapeTouchesFlaggedCell(typeWithout, pos, true));
  // A position whose map is gone touches nothing.
  MapPos lost = pos;
  // An id that no longer matches makes the map reference fail to resolve, although the flagged
  // cells are still there.
  lost.eidMap.uqId = 12345;
  EXPECT_FALSE(ShapeTouchesFlaggedCell(typeWithShape, lost, true));
}
