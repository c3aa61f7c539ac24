// Grid shapes, range vectors, special shapes and footprint queries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "world/math/DataTextReader.h"
#include "world/shapes/EntityAreaBox.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/tests/FakeWorld.h"
#include "world/tests/ShapeTableFixture.h"

namespace fs = std::filesystem;

namespace {

class GridShapeTest : public ::testing::Test {
 protected:
  // The shape table is shared by the whole process, and boxes added by one test stay for the next.
  // Tests therefore compare pointers or lower bounds instead of expecting a fixed count or number
  // for a generated box.
  void SetUp() override { EnsureShapeTable(); }
};

// Keeps the order of the cells, so comparing two results checks the sequence as well as the set.
std::vector<std::pair<int, int>> CellsOf(const CGridShape* s) {
  std::vector<std::pair<int, int>> cells;
  for (int i = 0; i < s->iNumCells; ++i) cells.emplace_back(s->pCells[i].x, s->pCells[i].y);
  return cells;
}

using Cells = std::vector<std::pair<int, int>>;

// The table as the set-up builds it, while this lives: the generated shapes
// that other tests of the process may have added are left out of the count
// (and come back, untouched, afterwards).
class BuiltShapesOnly {
 public:
  BuiltShapesOnly() : m_lCount(g_GridShapeCount) {
    // Only the count is lowered; the records behind it are not touched. The minimum keeps a table
    // that is too short at its real count, so that the test's check of the count can notice it.
    g_GridShapeCount = std::min<LONG>(g_GridShapeCount, kFirstGeneratedShape);
  }
  // Restoring here also covers a test that returns early.
  ~BuiltShapesOnly() { g_GridShapeCount = m_lCount; }

 private:
  LONG m_lCount;
};

}  // namespace

TEST_F(GridShapeTest, SquaresAndDiamonds) {
  EXPECT_EQ(GetGridShape(0)->iNumCells, 1);
  EXPECT_EQ(GetGridShape(0)->ucBucketCount, 1);
  const CGridShape* big = GetGridShape(23);
  // Square n has side n + 1, so shape 23 has 24 * 24 cells.
  EXPECT_EQ(big->iNumCells, 576);
  EXPECT_EQ(big->ucSizeX, 24);
  EXPECT_EQ(big->ucSizeY, 24);
  EXPECT_EQ(big->pCells[23].x, 23);  // end of row 0
  EXPECT_EQ(big->pCells[24].x, 23);  // row 1 runs back
  EXPECT_EQ(big->pCells[24].y, 1);
  EXPECT_EQ(big->pStepCodes[0], 9);
  EXPECT_EQ(big->pStepCodes[1], 1);
  EXPECT_EQ(GetGridShape(24)->iKind, GRIDSHAPE_DIAMOND);
  // The centre comes first, then its four neighbours; the negative offsets make the size 3
  // although no cell is farther than 1 from the centre.
  EXPECT_EQ(CellsOf(GetGridShape(24)), (Cells{{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}));
  EXPECT_EQ(GetGridShape(24)->ucSizeX, 3);
  // A diamond of reach r has r * r + (r + 1) * (r + 1) cells: 1 + 4 = 5 for shape 24, and with
  // reach 24 the sum given here.
  EXPECT_EQ(GetGridShape(47)->iNumCells, 24 * 24 + 25 * 25);
  // Generated shapes start after the built ones.
  EXPECT_GE(g_GridShapeCount, kFirstGeneratedShape);
}

TEST_F(GridShapeTest, TableChecksumIsPinned) {
  // Any change of a builder, the finalising step or the special shapes of
  // the fixture changes this value.
  BuiltShapesOnly built;
  EXPECT_EQ(g_GridShapeCount, kFirstGeneratedShape);
  EXPECT_EQ(GridShapeTableChecksum(), 0x5df650634cf7e78ull) << std::hex << GridShapeTableChecksum();
}

TEST_F(GridShapeTest, GeneratedBoxes) {
  CGridShape* box = FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, false);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->iNumCells, 8);
  // At angle 0 the width runs along y: 4 cells in y, -2 to 1, and the depth of 2 in x, -1 to 0.
  EXPECT_EQ((std::vector<LONG>{box->iMinX, box->iMaxX, box->iMinY, box->iMaxY}), (std::vector<LONG>{-1, 0, -2, 1}));
  CGridShape* turned = FindOrAddGeneratedShape(90.0f, 4.0f, 2.0f, false);
  // A quarter turn either way gives the same rectangle, and the table keeps the negative angle.
  // The extents of x and y change places.
  EXPECT_NEAR(turned->fAngle, -90.0f, 0.01f);
  EXPECT_EQ((std::vector<LONG>{turned->iMinX, turned->iMaxX, turned->iMinY, turned->iMaxY}),
            (std::vector<LONG>{-2, 1, -1, 0}));
  CGridShape* odd = FindOrAddGeneratedShape(0.0f, 3.0f, 1.0f, false);
  // Odd sizes cover the next even number of cells: 3 by 1 has the same bounds as 4 by 2.
  EXPECT_EQ((std::vector<LONG>{odd->iMinX, odd->iMaxX, odd->iMinY, odd->iMaxY}), (std::vector<LONG>{-1, 0, -2, 1}));
  // Asking again returns the stored record. A half turn maps the rectangle onto itself and finds
  // the same one, while the thick flag is part of what tells boxes apart.
  EXPECT_EQ(FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, false), box);
  EXPECT_EQ(FindOrAddGeneratedShape(180.0f, 4.0f, 2.0f, false), box);
  EXPECT_NE(FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, true), box);
  EXPECT_EQ(CellsOf(GetGridShape(96)), CellsOf(GetGridShape(99)));
}

// The thickening pass marks the right, lower and diagonal neighbours of
// every cell; the diagonal alone reaches the far corner.
TEST_F(GridShapeTest, ThickBoxCoversItsDiagonalNeighbours) {
  const CGridShape* thick = FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, true);
  ASSERT_NE(thick, nullptr);
  // The plain box spans x -1 to 0 and y -2 to 1; one more column and row make 3 * 5 = 15 cells.
  // They are listed column by column, x outside and y inside, because the comparison depends on
  // the order.
  Cells expected;
  for (int x = -1; x <= 1; ++x)
    for (int y = -2; y <= 2; ++y) expected.emplace_back(x, y);
  EXPECT_EQ(CellsOf(thick), expected);
  EXPECT_EQ(thick->bThick, 1);
}

// A box with other than four farthest cells takes the rectangle's corners,
// each coordinate rounded (x first). At -146.3 degrees, width sqrt(13) and
// depth 2 they lie at (1.83, 0.95), (-0.17, -2.05), (0.17, 2.05), (-1.83, -0.95).
TEST_F(GridShapeTest, RotatedBoxTakesTheRectanglesCorners) {
  const CGridShape* box = FindOrAddGeneratedShape(30.0f, 4.0f, 2.0f, false);
  ASSERT_NE(box, nullptr);
  // The width is snapped to whole cells before the angle is taken. At 30 degrees its parts are 4 *
  // 0.5 = 2 and 4 * 0.866 = 3.46, which become 2 and 3. That gives the length sqrt(13) = 3.6056
  // and the angle 33.69, stored as its half turn, -146.31.
  EXPECT_NEAR(box->fAngle, -146.31f, 0.01f);
  EXPECT_NEAR(box->fWidth, 3.6056f, 0.001f);
  EXPECT_EQ(box->iNumCells, 14);
  // Rounding, not cutting: (1.83, 0.95) becomes (2, 1), where cutting would give (1, 0).
  const int expected[4][2] = {{2, 1}, {0, -2}, {0, 2}, {-2, -1}};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(box->spCorners[n].x, expected[n][0]) << n;
    EXPECT_EQ(box->spCorners[n].y, expected[n][1]) << n;
  }
}

TEST_F(GridShapeTest, FindGridShapeStaysInTheTable) {
  // The bound is the size of the table, not the number of shapes in use: the last record is
  // expected here without the table being filled first.
  EXPECT_EQ(FindGridShape(kGridShapeTableSize - 1), &g_GridShapes[kGridShapeTableSize - 1]);
  EXPECT_EQ(FindGridShape(kGridShapeTableSize), nullptr);
  EXPECT_EQ(FindGridShape(0), &g_GridShapes[0]);
  EXPECT_EQ(FindGridShape(-1), nullptr);
}

// A width below 0.001 stands for the depth (and a zero width for angle 0).
TEST_F(GridShapeTest, NarrowBoxesTakeTheirDepthAsWidth) {
  CGridShape* square = FindOrAddGeneratedShape(0.0f, 2.0f, 2.0f, false);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(FindOrAddGeneratedShape(0.0f, 0.0f, 2.0f, false), square);
  // Without a width the angle has no meaning. Were 37 kept, this would be a box of its own instead
  // of the 2 by 2 square.
  EXPECT_EQ(FindOrAddGeneratedShape(37.0f, 0.0f, 2.0f, false), square);
  EXPECT_EQ(FindOrAddGeneratedShape(0.0f, 0.0009f, 2.0f, false), square);
  // The limit itself is not below the limit, so this width is kept and yields a separate box.
  CGridShape* thin = FindOrAddGeneratedShape(0.0f, 0.001f, 2.0f, false);
  ASSERT_NE(thin, nullptr);
  EXPECT_NE(thin, square);
  EXPECT_LT(thin->fWidth, 0.001f);  // the length rounds to no cells
}

// Wall segments: shapes 96, 97 and 98 choose the thickness 1, 2 and 4.
TEST_F(GridShapeTest, SegmentThicknessFollowsTheShapeNumber) {
  CEntityAreaBox segment;
  segment.fAngle = 0.0f;
  segment.fLength = 6.0f;
  // The last two rows show that other shape numbers get thickness 2 as well.
  const int cases[][2] = {{96, 1}, {97, 2}, {98, 4}, {99, 2}, {0, 2}};
  for (const auto& c : cases) {
    const CGridShape* shape = GetSegmentShape(&segment, c[0], 1);
    ASSERT_NE(shape, nullptr) << c[0];
    EXPECT_EQ(shape->fDepth, static_cast<float>(c[1])) << c[0];
    EXPECT_EQ(shape->fWidth, 6.0f) << c[0];
  }
  // A kind of 2 halves the length: 6 / 2 = 3.
  EXPECT_EQ(GetSegmentShape(&segment, 98, 2)->fWidth, 3.0f);  // the length shared by the kind
}

// A full table hands out its last record and then refuses new boxes; the
// boxes it holds are still found.
TEST_F(GridShapeTest, FullTableRefusesNewBoxes) {
  const LONG saved = g_GridShapeCount;
  // Fetched before the table fills up, since it may have to be added first. The later lookup then
  // has a record to find.
  CGridShape* existing = FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, false);
  CGridShape* last = nullptr;
  // The loop ends only if new records keep being added, so each step asks for a depth not used
  // before: 1 + 1/1024, 1 + 2/1024 and so on, all exact as floats.
  for (int k = 1; g_GridShapeCount < kGridShapeTableSize; ++k)
    last = FindOrAddGeneratedShape(0.0f, 1.0f, 1.0f + static_cast<float>(k) / 1024.0f, false);
  EXPECT_EQ(last, &g_GridShapes[kGridShapeTableSize - 1]);
  EXPECT_EQ(FindOrAddGeneratedShape(0.0f, 1.0f, 0.5f, false), nullptr);
  EXPECT_EQ(g_GridShapeCount, kGridShapeTableSize);
  EXPECT_EQ(FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, false), existing);
  // The boxes of this test leave the table again.
  const LONG before = std::max<LONG>(saved, existing->iNumber + 1);
  // Records are released up to the end of the table, because the fill reached the last one; later
  // tests need the room for their own boxes.
  for (LONG n = before; n < kGridShapeTableSize; ++n) g_GridShapes[n].Release();
  g_GridShapeCount = before;
}

TEST_F(GridShapeTest, OffCellVariantsAndCoarseShapes) {
  EXPECT_EQ(GetGridShape(22)->GetOffCellVariant(), GetGridShape(23));
  // Square 23 is the largest, so it has no bigger neighbour to switch to and answers with itself.
  EXPECT_EQ(GetGridShape(23)->GetOffCellVariant(), GetGridShape(23));
  EXPECT_EQ(GetGridShape(2)->ForPosition(3.0f, 4.0f), GetGridShape(2));
  // One fractional coordinate is enough to choose the square one cell larger.
  EXPECT_EQ(GetGridShape(2)->ForPosition(3.5f, 4.0f), GetGridShape(3));
  // Side 8 divided by 4 gives side 2, which is shape 1.
  EXPECT_EQ(GetCoarseShape(GetGridShape(7), 4), GetGridShape(1));
  // The result depends on which coarse cells the footprint touches, not only on its size. Side 2
  // from cell 3 covers 3 and 4, which lie in coarse cells 0 and 1 for divisor 4, so side 2
  // results; from cell 2 it covers 2 and 3, both in coarse cell 0. Side 8 from cell 5 by 8 covers
  // 5 to 12 and touches two.
  struct SCoarse {
    int shape;
    CellPos cell;
    BYTE divisor;
    int expected;
  } coarse[] = {{1, {3, 0, 0}, 4, 1}, {1, {2, 0, 0}, 4, 0}, {1, {4, 0, 0}, 4, 0}, {1, {0, 3, 0}, 4, 1},
                {1, {0, 2, 0}, 4, 0}, {3, {0, 0, 0}, 4, 0}, {3, {1, 0, 0}, 4, 1}, {4, {0, 0, 0}, 4, 1},
                {7, {0, 0, 0}, 0, 7}, {7, {5, 0, 0}, 8, 1}};
  for (const SCoarse& c : coarse)
    EXPECT_EQ(GetCoarseShapeAt(GetGridShape(c.shape), c.cell, c.divisor), GetGridShape(c.expected))
        << c.shape << " at " << c.cell.x << "," << c.cell.y << " by " << int(c.divisor);
  EXPECT_EQ(GetCoarseShape(GetGridShape(7), 0), GetGridShape(7));  // a zero divisor counts as 1
  CellPos placed[4];
  const float at[3] = {5.0f, 6.0f, 0.0f};
  ASSERT_EQ(GetGridShape(1)->PlaceCells(at, placed, 4), 4);
  // The second row runs back, so the fourth cell of the 2 x 2 square is (0, 1), placed at (5, 7).
  EXPECT_EQ(placed[3].x, 5);
  EXPECT_EQ(placed[3].y, 7);
  // Off the grid the larger square is placed from the cell the position
  // lies in.
  struct SPlace {
    // Negative positions go down to the cell that holds them: -0.5 gives -1 and -1.5 gives -2,
    // where cutting towards zero would give 0 and -1.
    float x, y;
    int ox, oy;
  } places[] = {{5.7f, 6.2f, 5, 6}, {5.5f, 6.5f, 5, 6}, {-0.5f, -1.5f, -1, -2}, {5.0f, 6.99f, 5, 6}};
  for (const SPlace& p : places) {
    // Room for the 3 x 3 square that replaces the 2 x 2 one off the grid; four entries would not
    // hold it.
    CellPos out[9];
    const float pos[3] = {p.x, p.y, 0.0f};
    ASSERT_EQ(GetGridShape(1)->PlaceCells(pos, out, 9), 9) << p.x << "," << p.y;
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(out[k].x, GetGridShape(2)->pCells[k].x + p.ox) << p.x << "," << p.y;
      EXPECT_EQ(out[k].y, GetGridShape(2)->pCells[k].y + p.oy) << p.x << "," << p.y;
    }
  }
}

TEST_F(GridShapeTest, SpecialShapesFromTextFiles) {
  const CGridShape* a = GetGridShape(48);
  EXPECT_STREQ(a->szName, "Bridges\\bridgeA.dat");
  EXPECT_EQ(CellsOf(a), (Cells{{0, 0}, {1, 1}, {0, 2}, {1, 2}}));
  // The sizes are the extent of the cells, x 0 to 1 and y 0 to 2, although only four of the six
  // cells are set.
  EXPECT_EQ(a->ucSizeX, 2);
  EXPECT_EQ(a->ucSizeY, 3);
  EXPECT_EQ(GetGridShape(49)->iNumCells, 0);  // missing file keeps its number
  EXPECT_STREQ(GetGridShape(49)->szName, "");
  EXPECT_EQ(CellsOf(GetGridShape(50)), (Cells{{0, 0}}));
  EXPECT_EQ(GetGridShape(51)->iNumCells, 0);
}

TEST_F(GridShapeTest, RangeVectorOfTheSingleCell) {
  const RangeVector* rv = GetGridShape(0)->pRangeVector;
  ASSERT_NE(rv, nullptr);
  EXPECT_EQ(rv->aiCount[0], 1);
  EXPECT_EQ(rv->pRangeCells[0].dx, 0);
  EXPECT_EQ(rv->pRangeCells[0].fDistance, 0.0f);
  EXPECT_EQ(rv->aRows[0].iNumRows, 1);
  EXPECT_EQ(rv->aRows[0].pRows[0].iCount, 1);
  // aiCount[30] counts the cells of all ranges up to 30. Their order is checked on distances
  // turned into integers, so cells that share an integer may stand in any order.
  for (LONG i = 1; i < rv->aiCount[30]; ++i) {
    ASSERT_LE(XxxFloatToInt(rv->pRangeCells[i - 1].fDistance), XxxFloatToInt(rv->pRangeCells[i].fDistance));
  }
  LONG octantCells = 0;
  for (const RangeOctant& o : rv->aOctant) {
    octantCells += o.aiCount[30];
    for (LONG k = 0; k < o.iTotal; ++k) ASSERT_GE(o.pEntries[k].n, 1);
  }
  EXPECT_EQ(octantCells, rv->aiCount[30]);  // each cell in exactly one octant
}

TEST_F(GridShapeTest, RangeVectorOfASquareStartsWithItsCells) {
  const RangeVector* rv = GetGridShape(5)->pRangeVector;
  ASSERT_NE(rv, nullptr);
  // A square of side 6 is a disc: its corner cells lie outside range 0.
  EXPECT_LT(rv->aiCount[0], GetGridShape(5)->iNumCells);
  EXPECT_GT(rv->aiCount[0], 20);
  for (LONG i = 0; i < rv->aiCount[0]; ++i) {
    EXPECT_EQ(rv->pRangeCells[i].fDistance, 0.0f);
    EXPECT_TRUE(rv->pRangeCells[i].dx >= 0 && rv->pRangeCells[i].dx < 6 && rv->pRangeCells[i].dy >= 0 &&
                rv->pRangeCells[i].dy < 6);
  }
  // The count of range 0 is also the index of the first cell beyond it. A zero distance here would
  // mean that the count stops too early.
  EXPECT_GT(rv->pRangeCells[rv->aiCount[0]].fDistance, 0.0f);
}

TEST_F(GridShapeTest, DamagedOrStaleCacheIsRebuilt) {
  // The process number keeps test runs that go on at the same time out of each other's files.
  const fs::path folder = fs::temp_directory_path() / ("vorna-rv-" + std::to_string(getpid()));
  fs::remove_all(folder);
  SetRangeVectorCacheFolder(folder.c_str());
  RangeVector* built = BuildRangeVector(1, 30);
  ASSERT_TRUE(built->Save());
  RangeVector* read = LoadRangeVector(1, 30, false);
  // A vector read from a file has its block set; one built in memory has none, as the check near
  // the end of this test shows. Without this line a silent rebuild would pass the comparisons too.
  ASSERT_NE(read->pBlock, nullptr);
  ASSERT_EQ(read->aiCount[30], built->aiCount[30]);
  for (LONG i = 0; i < built->aiCount[30]; ++i) {
    ASSERT_EQ(read->pRangeCells[i].dx, built->pRangeCells[i].dx);
    ASSERT_EQ(read->pRangeCells[i].fDistance, built->pRangeCells[i].fDistance);
  }
  ReleaseRangeVector(&read);
  const std::string path = GetRangeVectorCachePath(1, 30);
  struct SDamage {
    const char* what;
    long offset;
    LONG value;
  };
  // The file starts with the version and the body size, four bytes each, and then the counts per
  // range; the count of range 30 is therefore at 8 + 4 * 30 = 128.
  const SDamage damages[] = {{"version 2", 0, 2}, {"size past the end", 4, 0x7FFFFFF0}, {"count past body", 8 + 4 * 30, 100000}};
  for (const SDamage& d : damages) {
    // Saved anew in each pass, so that just one word is wrong at a time.
    ASSERT_TRUE(built->Save());
    {
      // Opening for reading as well keeps the old content; output alone would empty the file. The
      // inner block closes the stream, so the changed word is written before the load.
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(d.offset);
      f.write(reinterpret_cast<const char*>(&d.value), 4);
    }
    RangeVector* again = LoadRangeVector(1, 30, false);
    ASSERT_NE(again, nullptr) << d.what;
    EXPECT_EQ(again->aiCount[30], built->aiCount[30]) << d.what;
    ReleaseRangeVector(&again);
    std::ifstream f(path, std::ios::binary);
    LONG version = 0;
    f.read(reinterpret_cast<char*>(&version), 4);
    // In the version case a 3 can only come from a file written again.
    EXPECT_EQ(version, 3) << d.what;  // rewritten
  }
  // An unwritable folder: built in memory, the program goes on.
  SetRangeVectorCacheFolder("/proc/vorna-no-such-folder");
  RangeVector* memory = LoadRangeVector(1, 30, false);
  EXPECT_EQ(memory->pBlock, nullptr);
  EXPECT_EQ(memory->aiCount[30], built->aiCount[30]);
  ReleaseRangeVector(&memory);
  ReleaseRangeVector(&built);
  // The cache folder is a setting of the whole process, so it goes back to the fixture's folder
  // for the tests that follow.
  SetRangeVectorCacheFolder(ShapeTableCacheFolder().c_str());
  fs::remove_all(folder);
}

TEST_F(GridShapeTest, DiscTables) {
  InitRangeTables();
  EXPECT_EQ(g_DiscCellTable.aCells[0].x, 0);
  // Each index is the number of cells within that radius. Around a cell, radius 0 already holds
  // the cell itself. Around a corner it holds none, and radius 1 takes the four cells that meet
  // there.
  EXPECT_EQ(g_DiscCellTable.aiRadiusIndex[0], 1);
  const SDiscCell expected[4] = {{-1, -1}, {-1, 0}, {0, 0}, {0, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_DiscCornerTable.aCells[i].x, expected[i].x) << i;
    EXPECT_EQ(g_DiscCornerTable.aCells[i].y, expected[i].y) << i;
  }
  EXPECT_EQ(g_DiscCornerTable.aiRadiusIndex[0], 0);
  EXPECT_EQ(g_DiscCornerTable.aiRadiusIndex[1], 4);
  // Whole coordinates choose the table centred on a cell, halves the one centred on a corner.
  EXPECT_EQ(GetDiscTable(3.0f, 7.0f), &g_DiscCellTable);
  EXPECT_EQ(GetDiscTable(3.5f, 7.5f), &g_DiscCornerTable);
}

TEST_F(GridShapeTest, NearestCellPerKind) {
  struct SCase {
    int shape;
    CellPos target;
    CellPos result;
    BYTE inside;
  };
  // Made before the cases because its number is known only once it is in the table.
  CGridShape* box = FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, false);
  // Each kind answers in its own way. The square clamps each coordinate. Diamond 26 has reach 3,
  // so (2, 2), with 2 + 2 = 4, goes to (1, 2); a target inside it yields the centre, not the
  // target. The generated box answers with the corner (1, 2) of its 2 by 4 rectangle, although its
  // last cell is (0, 1).
  const SCase cases[] = {
      {1, {5, -3, 0}, {1, 0, 0}, 0}, {1, {1, 1, 0}, {1, 1, 0}, 1}, {26, {2, 2, 0}, {1, 2, 0}, 0},
      {26, {1, 1, 0}, {0, 0, 0}, 1}, {26, {0, 7, 0}, {0, 3, 0}, 0}, {box->iNumber, {5, 5, 0}, {1, 2, 0}, 0},
  };
  for (const SCase& c : cases) {
    CellPos out;
    BYTE inside = 0;
    GetGridShape(c.shape)->NearestCell(&out, c.target, &inside);
    EXPECT_EQ(out.x, c.result.x) << c.shape;
    EXPECT_EQ(out.y, c.result.y) << c.shape;
    EXPECT_EQ(inside, c.inside) << c.shape;
  }
  EXPECT_FALSE(GetGridShape(3)->IsCellInside({0, 0, 0}, {0, 0, 0}));
  EXPECT_TRUE(GetGridShape(3)->IsCellInside({0, 0, 0}, {1, 1, 0}));
}

TEST_F(GridShapeTest, DistancesAndOverlap) {
  CGridShape* one = GetGridShape(0);
  EXPECT_EQ(GridShapeCellDistance({0, 0, 0}, one, {3, 0, 0}, one, 0), CellDistanceLookup(3, 0));
  EXPECT_EQ(GridShapeCellDistance({0, 0, 0}, GetGridShape(3), {1, 1, 0}, GetGridShape(3), 0), 0.0f);
  // Starts at 1 so that the 0 checked below must have been written by the call.
  BYTE overlap = 1;
  // A null shape counts as a single cell.
  EXPECT_EQ(ShapeGapDistance({0, 0, 0}, nullptr, {4, 0, 0}, nullptr, &overlap), CellDistanceLookup(4, 0));
  EXPECT_EQ(overlap, 0);
  EXPECT_EQ(ShapeGapDistance({0, 0, 0}, GetGridShape(2), {1, 1, 0}, nullptr, &overlap), 0.0f);
  EXPECT_EQ(overlap, 1);
  CGridShape* two = GetGridShape(1);
  // Touching edges count as overlap: two squares of side 2 meet exactly at a distance of 2, and
  // 2.01 separates them.
  EXPECT_TRUE(ShapesOverlap({0, 0, 0}, two, {2, 0, 0}, two));
  EXPECT_FALSE(ShapesOverlap({0, 0, 0}, two, {2.01f, 0, 0}, two));
  EXPECT_FALSE(ShapesOverlap({0, 0, 0}, two, {0, 0, 0}, GetGridShape(24)));  // diamonds take no part
  CGridShape* box = FindOrAddGeneratedShape(0.0f, 4.0f, 2.0f, false);
  // The box at (10, 10) spans x 9 to 11 and y 8 to 12, so a cell at (10, 11) lies within it and
  // one at x 12 is clear of it.
  EXPECT_TRUE(ShapesOverlap({10, 10, 0}, box, {10, 11, 0}, one));
  EXPECT_FALSE(ShapesOverlap({10, 10, 0}, box, {12, 10, 0}, one));
  EXPECT_TRUE(ShapesOverlap({10, 10, 0}, box, {10.5f, 11, 0}, box));
  EXPECT_FALSE(ShapesOverlap({10, 10, 0}, box, {14, 10, 0}, box));
  // Here whole cells are counted, not touching edges: cells 0 to 1 and 1 to 2 on both axes have
  // only (1, 1) in common.
  EXPECT_EQ(ShapesShareCellCount({0, 0, 0}, two, {1, 1, 0}, two), 1);
  EXPECT_EQ(ShapeToShapeDistance({0, 0, 0}, one, {0, 5, 0}, one), CellDistanceLookup(0, 5));
}
