// The entity range query over the bucket chains of a world.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "world/entities/EntityQuery.h"
#include "world/shapes/RangeVector.h"
#include "world/tests/FakeEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// A world of 64 x 64 cells (32 x 32 map cells). Entities have a round
// footprint of size 0, so their distance to a point is half the plain one.
class EntityRangeQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureShapeTable(); }

  SEntity* Add(WORD slot, float x, float y) {
    SEntity* e = grid.AddEntity(slot, {x, y, 0});
    FakeWorld::Of(e)->round = SFootprintRecord{x, y, 0.0f};
    grid.PutInBucket(e, static_cast<LONG>(x) / 2, static_cast<LONG>(y) / 2);
    return e;
  }

  std::vector<SEntity*> All(CEntityRangeQuery& query) {
    std::vector<SEntity*> found;
    while (SEntity* e = query.Next()) found.push_back(e);
    return found;
  }

  FakeWorld fake;
  FakeEntityGrid grid{fake, 64, 64};
};

}  // namespace

TEST_F(EntityRangeQueryTest, ReturnsEntitiesStrictlyWithinTheRadius) {
  SEntity* near = Add(10, 22, 20);   // distance 1
  SEntity* mid = Add(11, 20, 26);    // distance 3
  SEntity* edge = Add(12, 20, 28);   // distance 4: equal to the radius
  SEntity* far = Add(13, 40, 40);    // far away
  CEntityRangeQuery query;
  query.Start(&grid.world, {20, 20, 0}, 4.0f);
  EXPECT_EQ(query.fRadius, 4.0f);
  SEntity* first = query.Next();
  ASSERT_EQ(first, near);
  EXPECT_FLOAT_EQ(query.fDistance, 1.0f);
  EXPECT_EQ(query.Next(), mid);
  EXPECT_FLOAT_EQ(query.fDistance, 3.0f);
  EXPECT_EQ(query.Next(), nullptr);
  query.End();
  (void)edge;
  (void)far;
}

TEST_F(EntityRangeQueryTest, VisitsBlocksNearestFirstAndCellsRowByRow) {
  // Radius 4: reach round(4.4995) + 2 = 6 map cells, coarse range 1 around
  // block (2, 2) of the centre's map cell (10, 10).
  CEntityRangeQuery query;
  query.Start(&grid.world, {20, 20, 0}, 4.0f);
  EXPECT_EQ(query.Next(), nullptr);
  const RangeVector* rv = GetGridShape(0)->pRangeVector;
  ASSERT_EQ(grid.visitedBuckets.size(), static_cast<size_t>(16 * rv->aiCount[1]));
  for (int k = 0; k < rv->aiCount[1]; ++k) {
    const int bx = (2 + rv->pRangeCells[k].dx) * 4;
    const int by = (2 + rv->pRangeCells[k].dy) * 4;
    for (int i = 0; i < 16; ++i) {
      const auto& cell = grid.visitedBuckets[static_cast<size_t>(16 * k + i)];
      EXPECT_EQ(cell, std::make_pair(static_cast<LONG>(bx + i % 4), static_cast<LONG>(by + i / 4))) << k << "/" << i;
    }
  }
}

TEST_F(EntityRangeQueryTest, OrderFollowsTheBucketsNotTheDistance) {
  SEntity* nearer = Add(10, 17, 18);   // map cell (8, 9), distance 1.80
  SEntity* farther = Add(11, 19, 16);  // map cell (9, 8), distance 2.06
  CEntityRangeQuery query;
  query.Start(&grid.world, {20, 20, 0}, 4.0f);
  EXPECT_EQ(All(query), (std::vector<SEntity*>{farther, nearer}));
}

TEST_F(EntityRangeQueryTest, EachEntityComesOnceUntilStartedAgain) {
  SEntity* wide = Add(10, 22, 20);
  grid.PutInBucket(wide, 10, 10);  // listed in a second bucket
  grid.PutInBucket(wide, 11, 10);  // and twice in the same one
  CEntityRangeQuery query;
  query.Start(&grid.world, {20, 20, 0}, 4.0f);
  EXPECT_EQ(All(query), std::vector<SEntity*>{wide});
  EXPECT_NE(grid.Data(wide).found & kRangeQueryFoundBit, 0);
  // Starting again clears the marks of the earlier walk.
  query.Start(&grid.world, {20, 20, 0}, 4.0f);
  EXPECT_EQ(All(query), std::vector<SEntity*>{wide});
  query.End();
  EXPECT_EQ(grid.Data(wide).found, 0);
}

TEST_F(EntityRangeQueryTest, AddFoundPassesOverAnEntity) {
  SEntity* a = Add(10, 22, 20);
  SEntity* b = Add(11, 20, 22);
  CEntityRangeQuery query;
  query.Start(&grid.world, {20, 20, 0}, 4.0f);
  query.AddFound(a);
  EXPECT_EQ(All(query), std::vector<SEntity*>{b});
  query.End();
  EXPECT_EQ(grid.Data(a).found, 0);
}

TEST_F(EntityRangeQueryTest, StartAtEntityAndAtPosition) {
  SEntity* centre = Add(10, 20, 20);
  FakeWorld::Of(centre)->round = SFootprintRecord{20, 20, 4.0f};  // half size 2
  SEntity* other = Add(11, 25, 20);                                // distance 2.5
  CEntityRangeQuery query;
  query.StartAtEntity(centre, 1.0f, false);
  EXPECT_EQ(query.fRadius, 1.0f);
  EXPECT_EQ(All(query), std::vector<SEntity*>{centre});
  query.StartAtEntity(centre, 1.0f, true);
  EXPECT_EQ(query.fRadius, 3.0f);
  EXPECT_EQ(All(query), (std::vector<SEntity*>{centre, other}));
  EXPECT_EQ(query.pWorld, &grid.world);

  // From (26, 20) the other one lies at 0.5 and the centre one at 1.0.
  query.StartAtPos(grid.At(26, 20), 0.8f);
  EXPECT_EQ(query.fpCentre.x, 26.0f);
  EXPECT_EQ(query.fpCentre.y, 20.0f);
  EXPECT_EQ(All(query), std::vector<SEntity*>{other});
  query.End();
}

TEST_F(EntityRangeQueryTest, QueryAtTheWorldEdgeStaysInside) {
  SEntity* corner = Add(10, 0, 0);
  CEntityRangeQuery query;
  query.Start(&grid.world, {0, 0, 0}, 9.0f);
  EXPECT_EQ(All(query), std::vector<SEntity*>{corner});
  for (const auto& cell : grid.visitedBuckets) {
    EXPECT_GE(cell.first, 0);
    EXPECT_GE(cell.second, 0);
  }
}
