#include <gtest/gtest.h>

#include "gameserver/pathfinder/LineWalk.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"

namespace {

const std::vector<std::string> kOpen(8, std::string(16, '.'));

TEST(LineWalk, StepsAlongTheCellsNearestTheLine) {
  const struct {
    std::pair<int, int> start, target;
    CellList cells;
  } cases[] = {
      // Minor steps after the 2nd and 4th major steps.
      {{0, 0}, {5, 2}, {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {5, 2}}},
      {{3, 1}, {3, 4}, {{3, 2}, {3, 3}, {3, 4}}},
      {{6, 5}, {3, 5}, {{5, 5}, {4, 5}, {3, 5}}},
      {{2, 6}, {3, 2}, {{2, 5}, {2, 4}, {3, 4}, {3, 3}, {3, 2}}},
  };
  PathScene scene(kOpen);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target.first << "," << c.target.second);
    CPFQueryLease lease;
    CPathRequest request = scene.Request(c.start.first, c.start.second, c.target.first, c.target.second);
    WaypointList path;
    path.Init(50);
    MapPos out;
    EXPECT_TRUE(LineWalk(lease.core(), request, 0, &path, &out, 0, nullptr, nullptr, 1));
    EXPECT_EQ(Cells(path), c.cells);
    EXPECT_EQ(std::make_pair(static_cast<int>(out.sp.x), static_cast<int>(out.sp.y)), c.target);
  }
  ExpectNoMarksLeft(scene);
}

TEST(LineWalk, StartEqualsTargetEndsAtOnce) {
  PathScene scene(kOpen);
  CPFQueryLease lease;
  CPathRequest request = scene.Request(4, 4, 4, 4);
  WaypointList path;
  path.Init(50);
  MapPos out;
  EXPECT_TRUE(LineWalk(lease.core(), request, 0, &path, &out, 1, nullptr, nullptr, 1));
  EXPECT_EQ(Cells(path), (CellList{{4, 4}}));
  EXPECT_EQ(out.sp.x, 4);
  EXPECT_EQ(out.sp.y, 4);
}

TEST(LineWalk, RefusedStepEndsWithTheLastCellReached) {
  std::vector<std::string> rows = kOpen;
  rows[2][5] = '#';
  PathScene scene(rows);
  CPFQueryLease lease;
  CPathRequest request = scene.Request(1, 2, 9, 2);
  WaypointList path;
  path.Init(50);
  MapPos out;
  EXPECT_FALSE(LineWalk(lease.core(), request, 0, &path, &out, 1, nullptr, nullptr, 1));
  EXPECT_EQ(Cells(path), (CellList{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
  EXPECT_EQ(out.sp.x, 4);
  // A start off the grid fails at once.
  request = scene.Request(-1, 2, 3, 2);
  EXPECT_FALSE(LineWalk(lease.core(), request, 0, nullptr, &out, 0, nullptr, nullptr, 1));
}

TEST(LineWalk, TargetObjectWithinReachEndsTheWalkEarly) {
  PathScene scene(kOpen);
  TestEntity object;
  object.entity.mpPos = scene.At(6, 1);
  CPFQueryLease lease;
  CPathRequest request = scene.Request(0, 0, 10, 0);
  request.targetObject = &object.entity;
  MapPos out;
  EXPECT_TRUE(LineWalk(lease.core(), request, 0, nullptr, &out, 0, nullptr, nullptr, 1));
  // (5, 0) lies 1.41 from the object, (4, 0) 2.24.
  EXPECT_EQ(out.sp.x, 5);
  EXPECT_EQ(out.sp.y, 0);
}

TEST(ShortcutPath, ReplacesAStretchOnlyWhenTheLineIsNoLonger) {
  const struct {
    CellList path;
    bool result;
    CellList after;
    LONG index;
  } cases[] = {
      {{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}}, true, {{0, 0}, {1, 0}, {2, 0}}, 2},
      // The line from (0, 0) to (4, 0) needs 5 cells for 2 waypoints.
      {{{0, 0}, {4, 0}}, false, {{0, 0}, {4, 0}}, 0},
  };
  PathScene scene(kOpen);
  for (const auto& c : cases) {
    WaypointList path;
    path.Init(50);
    for (const auto& [x, y] : c.path) path.AppendPos(scene.At(x, y));
    CPFQueryLease lease;
    CPathRequest request = scene.Request(0, 0, 0, 0);
    LONG index = -1;
    EXPECT_EQ(ShortcutPath(lease.core(), request, &path, 0, 0, 100, 0, &index, nullptr), c.result);
    EXPECT_EQ(Cells(path), c.after);
    EXPECT_EQ(index, c.index);
  }
  ExpectNoMarksLeft(scene);
}

TEST(ChainCursor, SeeksFromTheNearerEnd) {
  PathScene scene(kOpen);
  WaypointList list;
  list.Init(20);
  for (int x = 0; x < 10; ++x) list.AppendPos(scene.At(x, 0));
  const struct {
    LONG index;
    bool fromTail;
    LONG steps;
  } cases[] = {{9, true, 0}, {4, false, 4}, {5, true, 4}, {0, false, 0}};
  for (const auto& c : cases) {
    ChainCursor cursor;
    cursor.Seek(&list, c.index);
    EXPECT_EQ(cursor.m_bLastSeekFromTail, c.fromTail) << c.index;
    EXPECT_EQ(cursor.m_iLastSeekSteps, c.steps) << c.index;
    EXPECT_EQ(cursor.m_pCurrent->x, c.index);
  }
  // From index 8, index 7 is one step away: the cursor walks from where it is.
  ChainCursor cursor;
  cursor.Seek(&list, 8);
  cursor.Seek(7);
  EXPECT_EQ(cursor.m_iLastSeekSteps, 1);
  EXPECT_EQ(cursor.m_pCurrent->x, 7);
  EXPECT_FALSE(cursor.ForwardClamped(0));
  EXPECT_TRUE(cursor.ForwardClamped(5));
  EXPECT_EQ(cursor.m_iIndex, 9);
  EXPECT_FALSE(cursor.ForwardClamped(1));
}

}  // namespace
