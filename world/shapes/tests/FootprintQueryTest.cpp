// Footprint queries that need a world: grid and play-area fit, the surface
// under a position, and the disc rule in the nearest-cell and distance
// queries.
#include <gtest/gtest.h>

#include <vector>

#include "world/shapes/FootprintQuery.h"
#include "world/tests/FakeEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

class FootprintQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureShapeTable();
    // The play area is smaller than the 64 x 48 grid, so a position such as (50, 10) is on the
    // grid and still outside the playable rectangle.
    grid.Map()->rect = {4, 4, 40, 30};
  }

  // Must stay declared before the grid, whose initialiser uses it: members are built in
  // declaration order and destroyed in reverse.
  FakeWorld fake;
  FakeEntityGrid grid{fake, 64, 48};
};

}  // namespace

TEST_F(FootprintQueryTest, IsOnGrid) {
  EXPECT_TRUE(MapPosIsOnGrid(grid.At(0, 0)));
  EXPECT_TRUE(MapPosIsOnGrid(grid.At(63, 47)));
  EXPECT_FALSE(MapPosIsOnGrid(grid.At(-1, 0)));
  EXPECT_FALSE(MapPosIsOnGrid(grid.At(64, 0)));
  EXPECT_FALSE(MapPosIsOnGrid(grid.At(0, 48)));
  // Taken while the map entity still exists, so the last check fails for the map's sake alone and
  // not for the coordinates.
  const MapPos pos = grid.At(5, 5);
  fake.Kill(FakeEntityGrid::kMapSlot);
  EXPECT_FALSE(MapPosIsOnGrid(pos));
}

TEST_F(FootprintQueryTest, ShapeFitsInPlayArea) {
  // Playable rectangle x 4..40, y 4..30, inclusive.
  struct SCase {
    int shape;
    SHORT x;
    SHORT y;
    bool fits;
  };
  // Shape 1 covers its cell and one more to the right and below: at (39, 29) it ends at (40, 30),
  // the last playable cell, and at x 40 it would reach 41. Shape 24 reaches one cell to each side
  // of its centre, so x 4 already needs cell 3.
  const SCase cases[] = {
      {1, 4, 4, true},    {1, 3, 4, false},   {1, 4, 3, false},  {1, 39, 29, true},  {1, 40, 29, false},
      {1, 39, 30, false}, {0, 40, 30, true},  {24, 5, 5, true},  {24, 4, 5, false},  {24, 39, 29, true},
      {24, 40, 29, false}, {0, 50, 10, false},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(MapPosShapeFitsInPlayArea(grid.At(c.x, c.y), GetGridShape(c.shape)), c.fits)
        << c.shape << " at " << c.x << "," << c.y;
  }
  EXPECT_FALSE(MapPosShapeFitsInPlayArea(grid.At(10, 10), nullptr));
  EXPECT_FALSE(MapPosShapeFitsInPlayArea(grid.At(-2, 10), GetGridShape(0)));
}

TEST_F(FootprintQueryTest, EntityBaseFitsUsesTheBaseShape) {
  SEntity* building = grid.AddEntity(10, {0, 0, 0});
  grid.Data(building).baseShape = GetGridShape(3);  // 4 x 4
  // Columns 37 to 40 are covered here, the last of them on the inclusive edge; one step to the
  // right needs column 41.
  EXPECT_TRUE(MapPosEntityBaseFits(grid.At(37, 20), building));
  EXPECT_FALSE(MapPosEntityBaseFits(grid.At(38, 20), building));
  SEntity* plain = grid.AddEntity(11, {0, 0, 0});
  EXPECT_TRUE(MapPosEntityBaseFits(grid.At(40, 20), plain));  // the single cell
}

TEST_F(FootprintQueryTest, SurfaceIsTheGroundWithoutStructures) {
  // The key is the queried position halved and cut: 10.4 / 2 gives 5 and 12.6 / 2 gives 6. The
  // bridges in the next test are put into the same cell.
  grid.heights[{5, 6}] = 1.0f;
  MapPos out;
  const MapPos result = SurfaceMapPos(&out, &grid.world, {10.4f, 12.6f, 0.0f});
  EXPECT_TRUE(result.eidMap.SameEntity(grid.world.eidBaseMap));
  EXPECT_EQ(result.sp.x, 10);
  // The cell coordinate is cut, not rounded: 12.6 gives 12, while fp keeps the fraction.
  EXPECT_EQ(result.sp.y, 12);
  EXPECT_FLOAT_EQ(result.fp.x, 10.4f);
  EXPECT_EQ(out.sp.x, result.sp.x);
}

TEST_F(FootprintQueryTest, SurfaceIsTheHighestStructureAboveTheGround) {
  grid.heights[{5, 6}] = 1.0f;
  // Puts a candidate into the queried cell. The entity's own position carries the height, and the
  // origin is what the result's coordinates are measured from.
  auto bridge = [&](WORD slot, float height, bool shelter) {
    SEntity* e = grid.AddEntity(slot, {8.0f, 8.0f, height});
    grid.Data(e).ownShelterMap = shelter;
    grid.Data(e).origin = {8.0f, 8.0f, 0.0f};
    grid.PutInCell(e, 5, 6);
    return e;
  };
  bridge(10, 0.5f, true);          // below the ground's height
  bridge(11, 9.0f, false);         // high, but no walkable map of its own
  SEntity* top = bridge(12, 4.0f, true);
  bridge(13, 3.0f, true);          // lower than the one before
  MapPos out;
  SurfaceMapPos(&out, &grid.world, {10.4f, 12.6f, 0.0f});
  EXPECT_TRUE(out.eidMap.SameEntity(FakeWorld::Of(top)->id));
  // The result is in the bridge's own coordinates, the world position less its origin: 10.4 - 8 =
  // 2.4 and 12.6 - 8 = 4.6. The cells below are these values cut to 2 and 4.
  EXPECT_FLOAT_EQ(out.fp.x, 2.4f);
  EXPECT_FLOAT_EQ(out.fp.y, 4.6f);
  EXPECT_EQ(out.sp.x, 2);
  EXPECT_EQ(out.sp.y, 4);
}

TEST_F(FootprintQueryTest, NearestCellOfARoundSquare) {
  // Square 3 (side 4) is a disc of radius 2 around (2, 2).
  struct SCase {
    CellPos target;
    CellPos result;
    BYTE inside;
  };
  // Cell (0, 0) has its middle at (0.5, 0.5), about 2.12 from the centre and so outside the
  // radius. That is why the target (-5, -5) ends at (1, 1) and not at the square's corner. A
  // target inside the disc is its own nearest cell.
  const SCase cases[] = {
      {{10, 2, 0}, {3, 2, 0}, 0}, {{2, -9, 0}, {2, 0, 0}, 0}, {{2, 2, 0}, {2, 2, 0}, 1}, {{1, 1, 0}, {1, 1, 0}, 1},
      {{-5, -5, 0}, {1, 1, 0}, 0},
  };
  for (const SCase& c : cases) {
    CellPos out;
    BYTE inside = 0;
    GetGridShape(3)->NearestCell(&out, c.target, &inside);
    EXPECT_EQ(out.x, c.result.x) << c.target.x << "," << c.target.y;
    EXPECT_EQ(out.y, c.result.y) << c.target.x << "," << c.target.y;
    EXPECT_EQ(inside, c.inside) << c.target.x << "," << c.target.y;
  }
}

TEST_F(FootprintQueryTest, ExactFlagTurnsTheDiscIntoASquareForOneQuery) {
  CGridShape* disc = GetGridShape(3);
  CGridShape* one = GetGridShape(0);
  // Toward (-3, -3) the disc's nearest cell is (1, 1), the square's (0, 0).
  EXPECT_EQ(GridShapeCellDistance({0, 0, 0}, disc, {-3, -3, 0}, one, 0), CellDistanceLookup(4, 4));
  EXPECT_EQ(GridShapeCellDistance({0, 0, 0}, disc, {-3, -3, 0}, one, 1), CellDistanceLookup(3, 3));
  // The shape belongs to the shared table, so the flag has to be back at 0 after the query; left
  // set, the next distance would be measured from (0, 0) as for a square.
  EXPECT_EQ(disc->bExact, 0);
  EXPECT_EQ(CellToShapeDistance({-3, -3, 0}, {0, 0, 0}, disc), CellDistanceLookup(4, 4));
  EXPECT_EQ(CellToShapeDistance({1, 2, 0}, {0, 0, 0}, disc), 0.0f);
}

TEST_F(FootprintQueryTest, SharedCellsCountOnlyDiscCells) {
  CGridShape* disc = GetGridShape(3);
  int own = 0;
  for (int i = 0; i < disc->iNumCells; ++i) own += disc->IsOwnCellInside(i) ? 1 : 0;
  EXPECT_EQ(own, 12);  // the four corner cells lie outside
  EXPECT_FALSE(disc->IsOwnCellInside(-1));
  EXPECT_FALSE(disc->IsOwnCellInside(disc->iNumCells));
  EXPECT_EQ(ShapesShareCellCount({10, 10, 0}, disc, {10, 10, 0}, disc), own);
  // A 2 x 2 square over the disc's corner shares only its inner cell.
  EXPECT_EQ(ShapesShareCellCount({10, 10, 0}, disc, {9, 9, 0}, GetGridShape(1)), 0);
  // The small square covers disc cells (0, 0), (1, 0), (0, 1) and (1, 1); the first is a corner
  // outside the disc, which leaves three.
  EXPECT_EQ(ShapesShareCellCount({10, 10, 0}, disc, {10, 10, 0}, GetGridShape(1)), 3);
  EXPECT_FALSE(ShapesShareCell({0, 0, 0}, disc, {5, 0, 0}, disc));
}

TEST_F(FootprintQueryTest, MirrorNearestCell) {
  CellPos out;
  const CellPos result = MirrorNearestCell(&out, {10, 10, 2}, {15, 10, 0}, GetGridShape(1));
  EXPECT_EQ(result.x, 9);  // nearest (11, 10), mirrored through (10, 10)
  EXPECT_EQ(result.y, 10);
  // The level comes from the cell mirrored through, not from the target, whose level is 0.
  EXPECT_EQ(result.level, 2);
  EXPECT_EQ(out.x, result.x);
}
