/*
 * Runs the global group planner on a small walled map and checks each unit's result flags and
 * path. The planner's counters tell which way a path was found: by a flood, by a search for one
 * unit or by sharing another unit's path. They are compared with exact numbers straight after a
 * run, so each check speaks of the latest run only. The tests also check that planning leaves no
 * marks behind on the grid.
 */
#include <gtest/gtest.h>

#include "gameserver/pathfinder/GroupPath.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"

namespace {

// Row 8 is a wall from x = 0 to 27; the way round is at its right end.
std::vector<std::string> GroupPathWalledRows() {
  std::vector<std::string> rows(16, std::string(32, '.'));
  for (int x = 0; x < 28; ++x) rows[8][static_cast<size_t>(x)] = '#';
  return rows;
}

// The paths and result flags of one run.
struct Plan {
  // Flags start at -1, so a 0 seen after a run was written by the planner. The raw pointers stay
  // valid because each list has its own heap object, owned by lists.
  explicit Plan(const std::vector<SEntity*>& units) : lists(units.size()), flags(units.size(), -1) {
    for (SEntity* e : units) ids.push_back(e->Id);
    for (auto& l : lists) {
      l = std::make_unique<WaypointList>();
      l->Init(2000);
      pointers.push_back(l.get());
    }
  }
  // When own is given, it holds one target per unit, in the order of ids.
  void Run(const MapPos& target, SEntity* shared, const MapPos* own = nullptr) {
    g_GroupPath.Run(ids.data(), static_cast<LONG>(ids.size()), own, pointers.data(), flags.data(), target, 10, shared,
                    false);
  }
  std::vector<EntityId> ids;
  std::vector<std::unique_ptr<WaypointList>> lists;
  std::vector<WaypointList*> pointers;
  std::vector<LONG> flags;
};

TEST(GroupPath, GroupOfOneIsPlannedUnitByUnit) {
  EntityScene scene(GroupPathWalledRows());
  SEntity* unit = scene.Unit(4, 4);
  Plan plan({unit});
  plan.Run(scene.At(4, 12), nullptr);
  EXPECT_EQ(g_GroupPath.m_iClassesPlanned, 0);
  EXPECT_EQ(g_GroupPath.m_iFloods, 0);
  EXPECT_EQ(g_GroupPath.m_iSingleSearches, 1);
  EXPECT_EQ(plan.flags[0], static_cast<LONG>(kGroupComplete));
  EXPECT_EQ(Cells(*plan.lists[0]).back(), std::make_pair(4, 12));
  ExpectNoMarksLeft(scene);
}

// The unresolved unit costs no search, hence two searches for three units; its flag becomes 0 and
// its list stays empty.
TEST(GroupPath, UnresolvedEntitySwitchesToUnitByUnitAndIsSkipped) {
  EntityScene scene(GroupPathWalledRows());
  SEntity* a = scene.Unit(4, 4);
  SEntity* gone = scene.Unit(6, 4);
  SEntity* b = scene.Unit(20, 4);
  Plan plan({a, gone, b});
  plan.ids[1].uqId += 1;  // no longer names the entity
  plan.Run(scene.At(24, 12), nullptr);
  EXPECT_EQ(g_GroupPath.m_iClassesPlanned, 0);
  EXPECT_EQ(g_GroupPath.m_iSingleSearches, 2);
  EXPECT_EQ(plan.flags[1], 0);
  EXPECT_EQ(plan.lists[1]->m_iCount, 0);
  EXPECT_EQ(Cells(*plan.lists[0]).back(), std::make_pair(24, 12));
  EXPECT_EQ(Cells(*plan.lists[2]).back(), std::make_pair(24, 12));
  ExpectNoMarksLeft(scene);
}

// Row 12 is open from x = 20 to 6, so the first unit walks straight. The second stands across the
// wall and accounts for the single flood.
TEST(GroupPath, StraightUnitAndFloodedUnit) {
  const std::vector<std::string> rows = GroupPathWalledRows();
  EntityScene scene(rows);
  SEntity* straight = scene.Unit(20, 12);
  SEntity* behind = scene.Unit(4, 4);
  Plan plan({straight, behind});
  plan.Run(scene.At(6, 12), nullptr);
  EXPECT_EQ(plan.flags[0], static_cast<LONG>(kGroupStraight | kGroupComplete));
  EXPECT_EQ(plan.flags[1], static_cast<LONG>(kGroupComplete));
  EXPECT_EQ(g_GroupPath.m_iFloods, 1);
  EXPECT_EQ(g_GroupPath.m_iSingleSearches, 0);
  const CellList cells = Cells(*plan.lists[1]);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.back(), std::make_pair(6, 12));
  ExpectWalkable(cells, {4, 4}, rows);
  ExpectNoMarksLeft(scene);
  EXPECT_EQ(g_CPFQueryPool.m_iInUse, 0);
}

// With targets of their own, a flooded unit's path goes on from the group
// target to its own target.
TEST(GroupPath, FloodedUnitGoesOnToItsOwnTarget) {
  const std::vector<std::string> rows = GroupPathWalledRows();
  EntityScene scene(rows);
  SEntity* straight = scene.Unit(20, 12);
  SEntity* behind = scene.Unit(4, 4);
  Plan plan({straight, behind});
  // The first unit's own target equals the group target, so only the second has a further leg,
  // from (6, 12) to (2, 14).
  const MapPos own[2] = {scene.At(6, 12), scene.At(2, 14)};
  plan.Run(scene.At(6, 12), nullptr, own);
  EXPECT_EQ(plan.flags[1], static_cast<LONG>(kGroupComplete));
  EXPECT_EQ(g_GroupPath.m_iNotReached, 0);
  const CellList cells = Cells(*plan.lists[1]);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.back(), std::make_pair(2, 14));
  ExpectWalkable(cells, {4, 4}, rows);
  ExpectNoMarksLeft(scene);
}

TEST(GroupPath, ClassesWithoutGroupPlanningKeepNothing) {
  EntityScene scene(GroupPathWalledRows());
  SEntity* walker = scene.Unit(20, 12);
  // Both units stand on open row 12 and share a target, so the wall does not explain why this one
  // gets no path; the third argument sets it apart.
  SEntity* other = scene.Unit(22, 12, 3);
  Plan plan({walker, other});
  plan.lists[1]->AppendPos(scene.At(1, 1));  // cleared by the group run
  plan.Run(scene.At(6, 12), nullptr);
  EXPECT_EQ(plan.flags[0], static_cast<LONG>(kGroupStraight | kGroupComplete));
  EXPECT_EQ(plan.flags[1], 0);
  EXPECT_EQ(plan.lists[1]->m_iCount, 0);
  ExpectNoMarksLeft(scene);
}

// Two units behind the wall, the shared target below it: the first one
// searches; the second shares its path when it stands no farther than 20
// from it.
TEST(GroupPath, NearUnitSharesTheSearchedPath) {
  const std::vector<std::string> rows = GroupPathWalledRows();
  const struct {
    float x;
    LONG shared;
    // The first unit stands at x = 2 in the same row: 22.0 is exactly 20 away and still shares,
    // while 22.5 is 20.5 away and needs a second search. Both values lie in cell 22, so the float
    // position decides, not the cell.
    LONG searches;
  } cases[] = {{22.0f, 1, 1}, {22.5f, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EntityScene scene(rows);
    SEntity* first = scene.Unit(2, 2);
    SEntity* second = scene.Unit(22, 2, 0, c.x);
    SEntity* goal = scene.Unit(12, 14);
    Plan plan({first, second});
    plan.Run(goal->mpPos, goal);
    EXPECT_EQ(g_GroupPath.m_iShared, c.shared);
    EXPECT_EQ(g_GroupPath.m_iSingleSearches, c.searches);
    EXPECT_EQ(g_GroupPath.m_iFloods, 0) << "a shared target entity plans no flood";
    EXPECT_EQ(plan.flags[1], plan.flags[0]);
    EXPECT_EQ(plan.flags[0] & static_cast<LONG>(kGroupComplete), static_cast<LONG>(kGroupComplete));
    const CellList a = Cells(*plan.lists[0]);
    const CellList b = Cells(*plan.lists[1]);
    ASSERT_FALSE(b.empty());
    // The path may end beside the goal's cell: (11, 13) is 1 + 1 = 2 off and passes, (10, 13) is 3
    // off and fails.
    EXPECT_LE(std::abs(b.back().first - 12) + std::abs(b.back().second - 14), 2);
    if (c.shared == 1) {
      ASSERT_GE(b.size(), a.size());
      // The sharing unit's path must end with the whole searched path, after whatever cells lead
      // up to it: with 30 cells in a and 45 in b, the last 30 of b are compared. The size check
      // before it keeps the start of that range inside b.
      EXPECT_EQ(CellList(b.end() - static_cast<long>(a.size()), b.end()), a);
    }
    ExpectNoMarksLeft(scene);
  }
}

}  // namespace
