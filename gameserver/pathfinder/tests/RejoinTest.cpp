/*
 * Checks how a unit that has left its old path gets back onto it. The old path is a straight row
 * of waypoints, and the unit stands on or near it. TrailWalk is tried directly first, then
 * RepathGuarded is run in rejoin mode on the same request, to show whether the walk's answer is
 * used or a search has to replace it. RejoinSearch is also run alone on the shared core. The
 * walker, core and bit pool are globals, so the tests check that trail, marks and bits are cleared
 * afterwards.
 */
#include <gtest/gtest.h>

#include "gameserver/pathfinder/Rejoin.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"

namespace {

// The old path: row 5 from x = 0 to x = last.
void RowPath(const PathScene& scene, WaypointList& path, int last, int row = 5) {
  // One waypoint per cell from x = 0, so a waypoint's index equals its x: index 2 is the cell (2,
  // row).
  path.Init(400);
  for (int x = 0; x <= last; ++x) path.AppendPos(scene.At(x, row));
}

TEST(TrailWalk, UnitBesideItsPathStepsOnAndFollowsTheTrailToTwoWaypointsAhead) {
  PathScene scene(std::vector<std::string>(16, std::string(16, '.')));
  WaypointList old;
  RowPath(scene, old, 12);
  CPathRequest request = scene.Request(3, 4, 12, 5);
  WaypointList path;
  path.Init(400);
  ASSERT_TRUE(g_TrailWalker.TrailWalk(request, &path, &old, 2));
  EXPECT_EQ(g_TrailWalker.m_ucState, kTrailFollowing);
  // The unit at (3, 4) joins the old path at (3, 5) and follows it two waypoints further, to (5,
  // 5). Its own cell comes first.
  EXPECT_EQ(Cells(path), (CellList{{3, 4}, {3, 5}, {4, 5}, {5, 5}}));
  EXPECT_EQ(g_TrailWalker.m_iTrailCount, 0);
  ExpectNoMarksLeft(scene);

  // Through the repath dispatcher: the trail walk answers alone.
  request.mode = kRequestRejoin;
  WaypointList repathed;
  repathed.Init(400);
  RepathGuarded(request, &repathed, &old, 2, 40.0f);
  EXPECT_EQ(Cells(repathed), Cells(path));
  ExpectNoMarksLeft(scene);
}

TEST(TrailWalk, FailsAtIndexZeroAndOnTheTrailCellItself) {
  PathScene scene(std::vector<std::string>(16, std::string(16, '.')));
  WaypointList old;
  RowPath(scene, old, 12);
  WaypointList path;
  path.Init(400);
  CPathRequest beside = scene.Request(3, 4, 12, 5);
  // The same request succeeds with index 2 in the test above, so the index alone causes this
  // failure.
  EXPECT_FALSE(g_TrailWalker.TrailWalk(beside, &path, &old, 0));
  CPathRequest onIt = scene.Request(3, 5, 12, 5);
  EXPECT_FALSE(g_TrailWalker.TrailWalk(onIt, &path, &old, 2));
  EXPECT_EQ(path.m_iCount, 0);
}

// The walk keeps its trail out of the cells: a mark that an open wave holds
// in a trail cell's low bits is still there afterwards.
TEST(TrailWalk, LeavesTheMarksOfOpenSearchesAlone) {
  PathScene scene(std::vector<std::string>(16, std::string(16, '.')));
  WaypointList old;
  RowPath(scene, old, 12);
  const DWORD lent = g_QueryStackPool.Acquire(__FILE__, __LINE__);
  // With nothing else lent the pool gives its lowest bit. It is set by hand on (4, 5), a cell the
  // walk will pass over.
  ASSERT_EQ(lent, 1u);
  scene.grid()->GetCell(0, 4, 5)->dwFlags |= lent;
  CPathRequest request = scene.Request(3, 4, 12, 5);
  WaypointList path;
  path.Init(400);
  EXPECT_TRUE(g_TrailWalker.TrailWalk(request, &path, &old, 2));
  EXPECT_EQ(scene.grid()->GetCell(0, 4, 5)->dwFlags & kQueryBitMask, lent);
  EXPECT_EQ(scene.grid()->GetCell(0, 3, 5)->dwFlags & kQueryBitMask, 0u);
  // The mark must go before the bit does, or the next search to borrow the bit would find this
  // cell already marked.
  scene.grid()->GetCell(0, 4, 5)->dwFlags &= ~lent;
  g_QueryStackPool.Release(lent);
}

TEST(TrailWalk, WallRefusesTheFirstStepAndTheRejoinSearchTakesOver) {
  const std::vector<std::string> rows = {
      "................", "................", "................", "................",
      "..###...........", "................", "................", "................",
      "................", "................", "................", "................",
      "................", "................", "................", "................",
  };
  PathScene scene(rows);
  WaypointList old;
  RowPath(scene, old, 12);
  CPathRequest request = scene.Request(3, 3, 12, 5);
  WaypointList path;
  path.Init(400);
  EXPECT_FALSE(g_TrailWalker.TrailWalk(request, &path, &old, 2));
  // The wall covers x = 2 to 4 of row 4, so the step from (3, 3) down to (3, 4) is blocked. The
  // failed walk must leave both trail and path empty.
  EXPECT_EQ(g_TrailWalker.m_ucState, kTrailStepRefused);
  EXPECT_EQ(g_TrailWalker.m_iTrailCount, 0);
  EXPECT_EQ(path.m_iCount, 0);

  request.mode = kRequestRejoin;
  RepathGuarded(request, &path, &old, 2, 40.0f);
  const CellList cells = Cells(path);
  ASSERT_GE(cells.size(), 2u);
  EXPECT_EQ(cells.front(), std::make_pair(3, 3));
  EXPECT_EQ(cells.back().second, 5);
  // The rejoin may not fall behind the given index 2, which is the waypoint at x = 2.
  EXPECT_GE(cells.back().first, 2);
  ExpectWalkable(CellList(cells.begin() + 1, cells.end()), {3, 3}, rows);
  EXPECT_EQ(g_PathRepair.m_dwResult & kPathPartial, 0u);
  ExpectNoMarksLeft(scene);
}

// In the first four cost bands only the farthest marked waypoint ends the
// search; a nearer one is passed by.
TEST(RejoinSearch, NearMarkedCellEndsTheSearchOnlyFromTheFourthBand) {
  const struct {
    int lastWaypoint;
    size_t expectCells;
  } cases[] = {{3, 2}, {12, 0}};
  // With the last waypoint at x = 3, the cell (3, 5) next to the start is the farthest one and
  // ends the search at once. With the last at x = 12 it is a nearer one and is passed by;
  // expectCells 0 then selects the check for a minimum length.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastWaypoint);
    PathScene scene(std::vector<std::string>(16, std::string(16, '.')));
    WaypointList old;
    RowPath(scene, old, c.lastWaypoint);
    CPathRequest request = scene.Request(3, 4, 12, 5);
    WaypointList path;
    path.Init(400);
    RejoinSearch(g_pPathCore, request, &path, &old, 2);
    const CellList cells = Cells(path);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back().second, 5);
    if (c.expectCells != 0) {
      EXPECT_EQ(cells, (CellList{{3, 4}, {3, 5}}));
    } else {
      // Found from the fourth band on: at least four steps from the start.
      EXPECT_GE(cells.size(), 5u);
    }
    // The search must have handed its rejoin bit back.
    EXPECT_EQ(g_pPathCore->m_dwRejoinBit, 0u);
    ExpectNoMarksLeft(scene);
  }
}

}  // namespace
