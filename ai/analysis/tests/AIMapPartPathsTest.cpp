// The map part's path planner on small text maps: paths for a type, an
// entity and a record through the path finder, where the straightening
// passes start and what their test may refuse, and the marking of a
// path's cells with a bit of the query stack pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "files/DebugGfxElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"

namespace {

std::vector<std::string> OpenGround(int size) { return std::vector<std::string>(size, std::string(size, '.')); }

class AIMapPartPaths : public ::testing::Test {
 protected:
  explicit AIMapPartPaths(std::vector<std::string> rows = OpenGround(64)) : rows(std::move(rows)), scene(this->rows) {
    walker.MoveShell = std::make_unique<MoveShell>();
  }
  // A path through the cells, in order.
  void Through(WaypointList& path, const CellList& cells) {
    path.Init(1000);
    for (const auto& [x, y] : cells) path.AppendPos(scene.At(x, y));
  }
  // The cells of a walk up column 0 from row 0 to row 5, along row 5 to
  // column 5 and down column 5 to row 0: 16 points.
  static CellList Detour() {
    CellList cells;
    for (int y = 0; y <= 5; ++y) cells.emplace_back(0, y);
    for (int x = 1; x <= 5; ++x) cells.emplace_back(x, 5);
    for (int y = 4; y >= 0; --y) cells.emplace_back(5, y);
    return cells;
  }

  std::vector<std::string> rows;
  PathScene scene;
  SEntityType walker;
  CAIP_Map map{nullptr};
};

// A wall across column 8 but for the bottom rows.
std::vector<std::string> WalledGround() {
  std::vector<std::string> rows = OpenGround(64);
  for (int y = 0; y < 56; ++y) rows[static_cast<size_t>(y)][8] = '#';
  return rows;
}

class AIMapPartWalledPaths : public AIMapPartPaths {
 protected:
  AIMapPartWalledPaths() : AIMapPartPaths(WalledGround()) {}
};

TEST_F(AIMapPartWalledPaths, ATypesPathGoesAroundAWallAndKeepsItsQuery) {
  PathScene& walled = scene;
  WaypointList path;
  path.Init(1000);
  // What the path held before is gone.
  path.AppendPos(walled.At(40, 40));
  map.FindPathForType(path, &walker, walled.At(2, 2), walled.At(13, 2), 77, 0, 9, 0.0f);
  const CellList cells = Cells(path);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.back(), std::make_pair(13, 2));
  ExpectWalkable(cells, {2, 2}, rows);
  const SAIPathQuery& query = map.GetLastQuery();
  EXPECT_EQ(query.bTwoPoint, 1);
  EXPECT_EQ(query.dwCallerValue, 77u);
  EXPECT_TRUE(query.request.start.Equals(walled.At(2, 2)));
  EXPECT_TRUE(query.request.target.Equals(walled.At(13, 2)));
  // The path finder's debug record is the query's.
  EXPECT_TRUE(g_PathStats.lastFindPath.target.Equals(walled.At(13, 2)));
  ExpectNoMarksLeft(walled);
  // A start index past the path finder's cell tests refuses the steps the
  // tests decide: no way round the wall, and nothing read past the table.
  map.FindPathForType(path, &walker, walled.At(2, 2), walled.At(13, 2), 0, 3, 200, 0.0f);
  ASSERT_FALSE(Cells(path).empty());
  EXPECT_NE(Cells(path).back(), std::make_pair(13, 2));
  ExpectNoMarksLeft(walled);
}

TEST_F(AIMapPartPaths, TheFlagsSayWhereTheStraighteningStarts) {
  // A straight walk of 44 points along row 5: bit 0 straightens once, bit 1
  // at points 1, 11, 21, 31 and 41 (below the last, 43). A record's path
  // knows bit 0 only.
  const struct {
    int kind;  // 0 type, 1 entity, 2 record
    DWORD flags;
    DWORD passes;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 5}, {0, 3, 6}, {1, 1, 1}, {1, 2, 5},
               {2, 0, 0}, {2, 1, 1}, {2, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.flags);
    WaypointList path;
    path.Init(1000);
    const DWORD before = g_PathStats.dwShortcutTries;
    switch (c.kind) {
      case 0: map.FindPathForType(path, &walker, scene.At(0, 5), scene.At(44, 5), 0, c.flags, 9, 0.0f); break;
      case 1: map.FindPathForEntity(path, nullptr, scene.At(0, 5), scene.At(44, 5), 0, c.flags, 9); break;
      default: map.FindPathForRecord(scene.At(0, 5), scene.At(44, 5), nullptr, path, c.flags, 0); break;
    }
    EXPECT_EQ(path.m_iCount, 44);
    EXPECT_EQ(g_PathStats.dwShortcutTries - before, c.passes);
    EXPECT_EQ(Cells(path).back(), std::make_pair(44, 5));
  }
  ExpectNoMarksLeft(scene);
}

// The part's path settings as it is made, its path state clear, and an AI
// path made with the settings: emptied, its limit 999 points.
TEST_F(AIMapPartPaths, ThePartIsMadeWithItsPathSettingsAndAClearPathState) {
  const SAIPathSettings& settings = map.GetPathSettings();
  EXPECT_EQ(settings.iPathCapacity, 999);
  EXPECT_EQ(settings.dwOptions, 15u);
  EXPECT_EQ(settings.ucTypeLevel, 3);
  EXPECT_EQ(settings.ucRecordTest, 15);
  EXPECT_EQ(settings.iRecordStraightenFirst, 15);
  EXPECT_EQ(settings.iStraightenEvery, 10);
  EXPECT_EQ(map.GetPathState().bCrossedOldPath, 0);
  EXPECT_EQ(map.GetPathState().dwFrameStamp, 0u);
  EXPECT_EQ(map.GetPathState().dwTimerCalls, 0u);
  WaypointList path;
  Through(path, Detour());
  map.InitPath(path);
  EXPECT_EQ(path.m_iCount, 0);
  EXPECT_EQ(path.m_iLimit, 999);
}

// The shortcuts the test was asked about, and whether it allows them.
struct SShortcutLog {
  static bool Test(void* data, const MapPos& from, const MapPos& to) {
    auto* log = static_cast<SShortcutLog*>(data);
    log->asked.emplace_back(std::make_pair(from.sp.x, from.sp.y), std::make_pair(to.sp.x, to.sp.y));
    return log->allow;
  }
  bool allow = true;
  std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> asked;
};

TEST_F(AIMapPartPaths, AShortcutStartsPastTheFirstPointAndTheTestMayRefuseIt) {
  // The entity's pass starts one point past the first, the record's two;
  // the farthest point is tried first.
  const struct {
    bool record;
    LONG first;
    std::pair<int, int> from;
  } cases[] = {{false, 1, {0, 2}}, {false, 0, {0, 1}}, {true, 1, {0, 3}}, {true, 0, {0, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.record << " " << c.first);
    for (bool allow : {false, true}) {
      WaypointList path;
      Through(path, Detour());
      SShortcutLog log;
      log.allow = allow;
      if (c.record) map.StraightenForRecord(nullptr, path, 0, &SShortcutLog::Test, &log, c.first);
      else map.StraightenForEntity(nullptr, path, 0, &SShortcutLog::Test, &log, 0, c.first);
      ASSERT_FALSE(log.asked.empty());
      EXPECT_EQ(log.asked.front().first, c.from);
      EXPECT_EQ(log.asked.front().second, std::make_pair(5, 0));
      const CellList cells = Cells(path);
      EXPECT_EQ(cells.back(), std::make_pair(5, 0));
      if (!allow) {
        EXPECT_EQ(cells, Detour());
      } else {
        // The line from the start of the shortcut straight to the end.
        EXPECT_LT(cells.size(), Detour().size());
        EXPECT_EQ(log.asked.size(), 1u);
      }
    }
  }
}

TEST_F(AIMapPartPaths, AStraighteningPassLeavesShortPathsAndCutsTheLastPoint) {
  SShortcutLog log;
  WaypointList one;
  Through(one, {{3, 3}});
  map.StraightenForEntity(nullptr, one, 0, &SShortcutLog::Test, &log, 0, 0);
  EXPECT_EQ(one.m_iCount, 1);
  EXPECT_TRUE(log.asked.empty());
  // A last point beyond the path is its last point; a given one ends the
  // shortcuts there.
  const struct {
    LONG last;
    std::pair<int, int> to;
  } cases[] = {{-1, {5, 0}}, {15, {5, 0}}, {40, {5, 0}}, {12, {5, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    WaypointList path;
    Through(path, Detour());
    log.asked.clear();
    log.allow = false;
    map.StraightenForRecord(nullptr, path, 0, &SShortcutLog::Test, &log, 1, c.last);
    ASSERT_FALSE(log.asked.empty());
    EXPECT_EQ(log.asked.front().second, c.to);
  }
}

TEST_F(AIMapPartPaths, MarkedCellsCarryThePoolsBitUntilTheyAreCleared) {
  WaypointList path;
  Through(path, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}});
  const struct {
    LONG from;
    LONG to;
    std::vector<int> marked;
  } cases[] = {{2, 4, {2, 3, 4}}, {0, -1, {0, 1, 2, 3, 4, 5}}, {4, 99, {4, 5}}, {3, 2, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
    DWORD mask = 0;
    map.MarkPathCells(&mask, 0, path, c.from, false, c.to);
    ASSERT_NE(mask, 0u);
    EXPECT_EQ(g_QueryStackPool.m_dwInUse, mask);
    for (int i = 0; i < 6; ++i) {
      const bool expected = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
      EXPECT_EQ((scene.grid()->GetCell(0, i + 1, 1)->dwFlags & mask) != 0, expected) << i;
      EXPECT_EQ(scene.grid()->GetCell(1, i + 1, 1)->dwFlags & mask, 0u) << i;
    }
    map.MarkPathCells(&mask, 0, path, c.from, true, c.to);
    EXPECT_EQ(mask, 0u);
    ExpectNoMarksLeft(scene);
  }
  // The debug view shows each cell marked, none cleared.
  CDebugGfxElement view("MarkPathCells", nullptr, true);
  view.alwaysVisible = 1;
  DWORD shown = 0;
  map.MarkPathCells(&shown, 0, path, 1, false, 3, &view);
  ASSERT_EQ(view.GetDrawables().size(), 3u);
  // Grid cells are half cells: the view keeps whole ones.
  EXPECT_EQ(view.GetDrawables()[0].x, 1.0f);
  EXPECT_EQ(view.GetDrawables()[2].x, 2.0f);
  map.MarkPathCells(&shown, 0, path, 1, true, 3, &view);
  EXPECT_EQ(view.GetDrawables().size(), 3u);
  ExpectNoMarksLeft(scene);
  // A transport waypoint has no cell.
  WaypointList jump;
  jump.Init(10);
  jump.AppendTransport(scene.grid()->m_eidMap, scene.grid()->m_eidMap);
  jump.AppendPos(scene.At(9, 9));
  DWORD mask = 0;
  map.MarkPathCells(&mask, 1, jump, 0, false, -1);
  EXPECT_NE(scene.grid()->GetCell(1, 9, 9)->dwFlags & mask, 0u);
  map.MarkPathCells(&mask, 1, jump, 0, true, -1);
  ExpectNoMarksLeft(scene);
}

}  // namespace
