/*
 * Walks a CGridShapeQuery over small hand-made cell shapes on the fixture's grid and compares the
 * entities it hands out with the ones placed. A walk is Begin, then Next until it answers null,
 * with End to stop early. The query takes one mark buffer from a pool it shares with other users,
 * so several tests count the free buffers before and after to show that it goes back exactly once.
 * The rest cover cells off the grid, entities met on several cells, an empty pool and an entity
 * moved away in mid-walk.
 */
#include "engine/world/GridShapeQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "world/worldgrid/tests/WorldGridFixture.h"

namespace {

// A shape of its own cells (offsets from the origin), nothing else set.
struct SOwnShape {
  // pCells points into this object's own vector, so the object has to outlive a query that uses
  // the shape, and a copy would still point at the source's cells.
  explicit SOwnShape(std::vector<CellPos> offsets) : cells(std::move(offsets)) {
    shape = CGridShape{};
    shape.iNumCells = static_cast<LONG>(cells.size());
    shape.pCells = cells.data();
  }
  std::vector<CellPos> cells;
  CGridShape shape;
};

// Both ends are included and x runs fastest: ShapeSquare(0, 1) lists (0, 0), (1, 0), (0, 1), (1,
// 1). Tests that compare vectors rely on this order.
SOwnShape ShapeSquare(SHORT from, SHORT to) {
  std::vector<CellPos> cells;
  for (SHORT y = from; y <= to; ++y)
    for (SHORT x = from; x <= to; ++x) cells.push_back({x, y, 0});
  return SOwnShape(cells);
}

// How many mark buffers can still be taken (all are given back).
int FreeMarkBuffers() {
  // Takes buffers until the pool answers null, so the count leaves out those held elsewhere; a
  // query in mid-walk lowers it by one.
  std::vector<SQueryMarkBuffer*> taken;
  while (SQueryMarkBuffer* buffer = AcquireQueryMarkBuffer("count", __LINE__)) taken.push_back(buffer);
  for (SQueryMarkBuffer* buffer : taken) ReleaseQueryMarkBuffer(buffer);
  return static_cast<int>(taken.size());
}

class GridShapeQueryTest : public WorldGridFixture {
 protected:
  // A unit in the middle of cell (x, y).
  SEntity* UnitAt(LONG x, LONG y) {
    // Cells are 2 world units wide, so the middle of cell 4 is at 2 * 4 + 1 = 9.
    return Place(TT_SOLDIER, 2.0f * static_cast<float>(x) + 1.0f, 2.0f * static_cast<float>(y) + 1.0f);
  }
  // The result keeps order and repeats, so callers can catch an entity handed out twice. Once Next
  // has answered null the buffer must be gone without a call to End.
  std::vector<SEntity*> Walk(LONG x, LONG y, const CGridShape& shape) {
    std::vector<SEntity*> out;
    CGridShapeQuery query;
    EXPECT_TRUE(query.Begin(grid, x, y, &shape, "test", __LINE__));
    while (SEntity* e = query.Next()) out.push_back(e);
    EXPECT_FALSE(query.HoldsMarkBuffer());
    return out;
  }
};

TEST_F(GridShapeQueryTest, CellsOutsideTheGridAreSkipped) {
  SEntity* corner = UnitAt(0, 0);
  SEntity* inner = UnitAt(1, 1);
  SEntity* beyond = UnitAt(2, 2);
  SEntity* far = UnitAt(kTestMapSize - 1, kTestMapSize - 1);
  SEntity* edge = UnitAt(kTestMapSize - 1, 0);
  const SOwnShape square = ShapeSquare(-1, 1);
  struct SCase {
    const char* name;
    LONG x, y;
    std::set<SEntity*> expected;
  };
  // The origin may itself lie off the grid: from (kTestMapSize, -1) the offset (-1, 1) still lands
  // on the valid cell (kTestMapSize - 1, 0), so a shape can't be rejected by its origin.
  const SCase cases[] = {
      {"top left corner", 0, 0, {corner, inner}},
      {"bottom right corner", kTestMapSize - 1, kTestMapSize - 1, {far}},
      {"top right corner", kTestMapSize, -1, {edge}},
      {"all outside", -2, -2, {}},
      {"inside", 2, 2, {inner, beyond}},
  };
  for (const SCase& c : cases) {
    const std::vector<SEntity*> found = Walk(c.x, c.y, square.shape);
    EXPECT_EQ(std::set<SEntity*>(found.begin(), found.end()), c.expected) << c.name;
    // The set above hides repeats; comparing the counts catches them.
    EXPECT_EQ(found.size(), c.expected.size()) << c.name;
  }
}

TEST_F(GridShapeQueryTest, AnEntityOnSeveralCellsComesOnce) {
  // World position 21 is the middle of cell 10. The cells the hall covers are read back from the
  // grid instead of being assumed; only their number is fixed.
  SEntity* hall = Place(TT_BUILDING, 21.0f, 21.0f);
  std::vector<CellPos> covered;
  for (SHORT y = 6; y <= 14; ++y)
    for (SHORT x = 6; x <= 14; ++x)
      if (CellEntities(x, y) == std::vector<SEntity*>{hall}) covered.push_back({x, y, 0});
  ASSERT_EQ(covered.size(), 4u);
  // A unit on one of the hall's cells, after it in that cell's chain.
  SEntity* guard = UnitAt(covered[3].x, covered[3].y);
  ASSERT_EQ(CellEntities(covered[3].x, covered[3].y).size(), 2u);
  const SOwnShape around = ShapeSquare(-3, 3);
  const std::vector<SEntity*> found = Walk(10, 10, around.shape);
  EXPECT_EQ(found, (std::vector<SEntity*>{hall, guard}));
  // The shape listing one cell twice still returns its entities once.
  const SOwnShape twice({covered[3], covered[3], covered[0]});
  // Walking from (0, 0) turns the offsets into plain cell numbers.
  EXPECT_EQ(Walk(0, 0, twice.shape), (std::vector<SEntity*>{hall, guard}));
}

TEST_F(GridShapeQueryTest, EachQueryTakesABufferAndGivesItBackAtTheEnd) {
  SEntity* a = UnitAt(4, 4);
  SEntity* b = UnitAt(5, 4);
  const SOwnShape square = ShapeSquare(0, 1);
  CGridShapeQuery first;
  ASSERT_TRUE(first.Begin(grid, 4, 4, &square.shape, "first", __LINE__));
  EXPECT_EQ(FreeMarkBuffers(), kQueryMarkBufferCount - 1);
  EXPECT_EQ(first.Next(), a);
  EXPECT_EQ(first.Next(), b);
  EXPECT_TRUE(first.HoldsMarkBuffer());
  // Handing out the last entity doesn't end the walk; the call that finds nothing more gives the
  // buffer back.
  EXPECT_EQ(first.Next(), nullptr);
  EXPECT_FALSE(first.HoldsMarkBuffer());
  EXPECT_EQ(FreeMarkBuffers(), kQueryMarkBufferCount);
  EXPECT_EQ(first.Next(), nullptr);
  // The next query's buffer forgets the first one's marks.
  EXPECT_EQ(Walk(4, 4, square.shape), (std::vector<SEntity*>{a, b}));
  EXPECT_EQ(Walk(4, 4, square.shape), (std::vector<SEntity*>{a, b}));
}

TEST_F(GridShapeQueryTest, EndAfterTheLastEntityLeavesOtherUsersAlone) {
  UnitAt(4, 4);
  const SOwnShape square = ShapeSquare(0, 0);
  CGridShapeQuery query;
  ASSERT_TRUE(query.Begin(grid, 4, 4, &square.shape, "query", __LINE__));
  while (query.Next() != nullptr) {
  }
  // Someone else takes a buffer (the one just given back, or another).
  SQueryMarkBuffer* other = AcquireQueryMarkBuffer("other", __LINE__);
  ASSERT_NE(other, nullptr);
  // The query owns no buffer any more, so End must release nothing: a second release could free
  // the one that other now holds.
  query.End();
  EXPECT_TRUE(other->bInUse);
  EXPECT_EQ(FreeMarkBuffers(), kQueryMarkBufferCount - 1);
  ReleaseQueryMarkBuffer(other);
  // End in the middle of a walk gives the buffer back.
  UnitAt(5, 4);
  const SOwnShape pair = ShapeSquare(0, 1);
  ASSERT_TRUE(query.Begin(grid, 4, 4, &pair.shape, "query", __LINE__));
  ASSERT_NE(query.Next(), nullptr);
  query.End();
  EXPECT_FALSE(query.HoldsMarkBuffer());
  EXPECT_EQ(query.Next(), nullptr);
  EXPECT_EQ(FreeMarkBuffers(), kQueryMarkBufferCount);
  EXPECT_EQ(CountCellWalkers(), 0);
}

TEST_F(GridShapeQueryTest, NoFreeBufferMeansNoWalk) {
  UnitAt(4, 4);
  const SOwnShape square = ShapeSquare(0, 0);
  std::vector<SQueryMarkBuffer*> taken;
  while (SQueryMarkBuffer* buffer = AcquireQueryMarkBuffer("all", __LINE__)) taken.push_back(buffer);
  ASSERT_EQ(static_cast<int>(taken.size()), kQueryMarkBufferCount);
  CGridShapeQuery query;
  EXPECT_FALSE(query.Begin(grid, 4, 4, &square.shape, "query", __LINE__));
  EXPECT_EQ(query.Next(), nullptr);
  for (SQueryMarkBuffer* buffer : taken) ReleaseQueryMarkBuffer(buffer);
  // Null arguments are refused although the pool is full again, and the count below shows that no
  // refused Begin kept a buffer.
  EXPECT_FALSE(query.Begin(nullptr, 4, 4, &square.shape, "query", __LINE__));
  EXPECT_FALSE(query.Begin(grid, 4, 4, nullptr, "query", __LINE__));
  EXPECT_EQ(FreeMarkBuffers(), kQueryMarkBufferCount);
}

TEST_F(GridShapeQueryTest, AnEntityLeavingTheCellUnderTheWalkDoesNotStopIt) {
  SEntity* a = UnitAt(4, 4);
  // Both units stand in cell (4, 4), with a ahead of b in the walk.
  SEntity* b = UnitAt(4, 4);
  SEntity* c = UnitAt(5, 4);
  const SOwnShape pair = ShapeSquare(0, 1);
  CGridShapeQuery query;
  ASSERT_TRUE(query.Begin(grid, 4, 4, &pair.shape, "query", __LINE__));
  ASSERT_EQ(query.Next(), a);
  // The node the walk stands on leaves its chain.
  CAOnWorld::PlaceEntity(a, {41.0f, 41.0f, 0.0f}, false, grid);
  // World 41 is cell 20, outside the shape. The walk must go on with b and then the next cell, not
  // follow a or end early.
  EXPECT_EQ(query.Next(), b);
  EXPECT_EQ(query.Next(), c);
  EXPECT_EQ(query.Next(), nullptr);
  EXPECT_EQ(CountCellWalkers(), 0);
}

}  // namespace
