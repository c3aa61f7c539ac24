#include <gtest/gtest.h>

#include <map>
#include <tuple>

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

// A cell test that refuses the cells of one column.
bool RefuseColumn(void* data, const SFootprintRecord2* record) { return record->x != *static_cast<LONG*>(data); }

TEST(ShortcutPath, TakesNoShortcutWhoseLineTheCellTestRefuses) {
  PathScene scene(kOpen);
  const CellList around = {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}};
  const struct {
    LONG refused;
    CellList after;
  } cases[] = {
      // The line (0, 0) - (2, 0) crosses column 1: the path stays (a line
      // from a cell of column 1 on, which the test does not ask for its
      // start, may replace the stretch after it by one as long).
      {1, around},
      {5, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    WaypointList path;
    path.Init(50);
    for (const auto& [x, y] : around) path.AppendPos(scene.At(x, y));
    CPFQueryLease lease;
    CPathRequest request = scene.Request(0, 0, 0, 0);
    LONG refused = c.refused;
    ShortcutPath(lease.core(), request, &path, 0, 0, 100, 0, nullptr, nullptr, &RefuseColumn, &refused);
    EXPECT_EQ(Cells(path), c.after);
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

namespace {

// What a line walk leaves behind: its answer, where it ended, the cells it
// listed and the fields of the core's context the step test writes.
struct SLineMemoOutcome {
  bool passed = false;
  std::pair<int, int> reached;
  CellList cells;
  SMapGridCell* cell = nullptr;
  SMapGridCell* lastCell = nullptr;
  CellPos origin{};
  LONG hits = 0;
  DWORD stepFlags = 0;

  bool operator==(const SLineMemoOutcome& o) const {
    return passed == o.passed && reached == o.reached && cells == o.cells && cell == o.cell &&
           lastCell == o.lastCell && origin.x == o.origin.x && origin.y == o.origin.y &&
           origin.level == o.origin.level && hits == o.hits && stepFlags == o.stepFlags;
  }
};

SLineMemoOutcome LineMemoWalk(const PathScene& scene, CPathCore* core, BYTE policy, int sx, int sy, int tx, int ty,
                              CLineStepMemo* memo, PathCellCallback perCell = nullptr, void* userData = nullptr,
                              BYTE moveClass = 0) {
  CPathRequest request = scene.Request(sx, sy, tx, ty, moveClass);
  WaypointList path;
  path.Init(64);
  MapPos out;
  SLineMemoOutcome o;
  o.passed = LineWalk(core, request, policy, &path, &out, 1, perCell, userData, 0, memo);
  o.reached = {out.sp.x, out.sp.y};
  o.cells = Cells(path);
  o.cell = core->m_Context.pCell;
  o.lastCell = core->m_Context.pLastCell;
  o.origin = core->m_Context.spStepOrigin;
  o.hits = core->m_Context.iHits;
  o.stepFlags = core->m_Context.dwStepFlags;
  return o;
}

const std::vector<std::string> kLineMemoWalls = {
    "................", "....#...........", "....#.....##....", "..........#.....",
    "......##..#.....", "................", "..#.........#...", "................",
};

// Walks from one start to every cell with a memo shared by all of them
// give the same answers, cells and context as the same walks without it,
// for the line policy and the plain one. Closed cells and cells counted as
// taken (free of units: they pass) run the whole test and are remembered.
TEST(LineStepMemo, WalksWithTheMemoEndAsWalksWithout) {
  PathScene scene(kLineMemoWalls);
  for (const auto& [x, y] : CellList{{8, 3}, {9, 2}, {6, 1}, {11, 5}, {3, 3}, {7, 6}, {12, 1}})
    scene.grid()->m_pClearanceSet->AdjustCounts(x, y, 0, 1);
  PendingGridUpdates::Flush();
  CLineStepMemo memo;
  // Class 1 has a 2 x 2 footprint: its steps test four cells each.
  for (const auto& [policy, moveClass] : {std::pair<BYTE, BYTE>{9, 0}, {0, 0}, {9, 1}}) {
    memo.Start();
    int passedWalks = 0;
    for (int ty = 0; ty < 8; ++ty)
      for (int tx = 0; tx < 16; ++tx) {
        SCOPED_TRACE(testing::Message() << "policy " << int{policy} << " class " << int{moveClass} << " to " << tx
                                        << "," << ty);
        CPFQueryLease lease;
        const SLineMemoOutcome plain =
            LineMemoWalk(scene, lease.core(), policy, 7, 3, tx, ty, nullptr, nullptr, nullptr, moveClass);
        const SLineMemoOutcome remembered =
            LineMemoWalk(scene, lease.core(), policy, 7, 3, tx, ty, &memo, nullptr, nullptr, moveClass);
        EXPECT_TRUE(plain == remembered);
        passedWalks += plain.passed ? 1 : 0;
      }
    // Both kinds of answer were there to be remembered.
    EXPECT_GT(passedWalks, 10);
    EXPECT_LT(passedWalks, 128);
  }
  ExpectNoMarksLeft(scene);
}

// The memo answers a step it knows without testing it again (the closed
// cell goes unseen) until Start() makes it forget. Steps the footprint
// counters decide alone are never looked up: (5, 2) is counted as taken,
// so its step runs the whole test, and passes (nobody stands there).
TEST(LineStepMemo, RemembersUntilStartedAgain) {
  PathScene scene(kOpen);
  scene.grid()->m_pClearanceSet->AdjustCounts(5, 2, 0, 1);
  PendingGridUpdates::Flush();
  CLineStepMemo memo;
  memo.Start();
  CPFQueryLease lease;
  EXPECT_TRUE(LineMemoWalk(scene, lease.core(), 9, 1, 2, 9, 2, nullptr).passed);
  EXPECT_TRUE(LineMemoWalk(scene, lease.core(), 9, 1, 2, 9, 2, &memo).passed);
  SetCellCode(scene.grid(), 5, 2, 2, 0);
  SetCellCode(scene.grid(), 5, 2, 2, 1);
  PendingGridUpdates::Flush();
  const SLineMemoOutcome plain = LineMemoWalk(scene, lease.core(), 9, 1, 2, 9, 2, nullptr);
  EXPECT_FALSE(plain.passed);
  EXPECT_EQ(plain.reached, std::make_pair(4, 2));
  EXPECT_TRUE(LineMemoWalk(scene, lease.core(), 9, 1, 2, 9, 2, &memo).passed);
  memo.Start();
  EXPECT_TRUE(LineMemoWalk(scene, lease.core(), 9, 1, 2, 9, 2, &memo) == plain);
}

// A walk with a per-cell callback tests every step, memo or not: the
// callback sees each footprint cell of each walk.
TEST(LineStepMemo, PerCellCallbackTestsEveryStep) {
  PathScene scene(kOpen);
  int calls = 0;
  const PathCellCallback count = [](void* user, const SFootprintRecord2*) {
    ++*static_cast<int*>(user);
    return true;
  };
  CPFQueryLease lease;
  EXPECT_TRUE(LineMemoWalk(scene, lease.core(), 9, 0, 0, 6, 3, nullptr, count, &calls).passed);
  const int once = calls;
  EXPECT_GE(once, 6);
  CLineStepMemo memo;
  memo.Start();
  calls = 0;
  EXPECT_TRUE(LineMemoWalk(scene, lease.core(), 9, 0, 0, 6, 3, &memo, count, &calls).passed);
  EXPECT_TRUE(LineMemoWalk(scene, lease.core(), 9, 0, 0, 6, 3, &memo, count, &calls).passed);
  EXPECT_EQ(calls, 2 * once);
}

// Walks that start on two maps in turn, sharing one memo, end as the same
// walks without it: the start's grid is looked up again when the map
// changes (the walled map refuses what the open one lets through).
TEST(LineStepMemo, WalksFromAnotherMapFindTheirOwnGrid) {
  PathScene scene(kOpen);
  TextGrid walled(kLineMemoWalls);
  scene.world.Attach(2, walled.grid);
  CLineStepMemo memo;
  memo.Start();
  int differ = 0;
  for (int round = 0; round < 2; ++round)
    for (int tx = 0; tx < 16; ++tx)
      for (CMapGrid* grid : {scene.grid(), walled.grid, walled.grid, scene.grid()}) {
        SCOPED_TRACE(testing::Message() << "round " << round << " to " << tx << " on "
                                        << (grid == scene.grid() ? "open" : "walled"));
        CPathRequest request;
        request.SetClass(0);
        request.start = PosOnGrid(grid, 7, 3);
        request.target = PosOnGrid(grid, tx, round == 0 ? 1 : 6);
        CPFQueryLease lease;
        CPathRequest again = request;
        MapPos plainOut;
        MapPos memoOut;
        const bool plain = LineWalk(lease.core(), request, 9, nullptr, &plainOut, 0, nullptr, nullptr, 0);
        const bool remembered = LineWalk(lease.core(), again, 9, nullptr, &memoOut, 0, nullptr, nullptr, 0, &memo);
        EXPECT_EQ(plain, remembered);
        EXPECT_EQ(plainOut.sp.x, memoOut.sp.x);
        EXPECT_EQ(plainOut.sp.y, memoOut.sp.y);
        EXPECT_TRUE(plainOut.eidMap.SameEntity(memoOut.eidMap));
        if (grid == walled.grid && !plain) ++differ;
      }
  // The walled map refused some of the walks the open one allows.
  EXPECT_GT(differ, 0);
  // A target on the other map is never reached on the start's grid, though
  // its cell is in reach there.
  for (CLineStepMemo* m : {static_cast<CLineStepMemo*>(nullptr), &memo}) {
    CPathRequest across;
    across.SetClass(0);
    across.start = PosOnGrid(scene.grid(), 7, 3);
    across.target = PosOnGrid(walled.grid, 9, 3);
    CPFQueryLease lease;
    MapPos out;
    EXPECT_FALSE(LineWalk(lease.core(), across, 9, nullptr, &out, 0, nullptr, nullptr, 0, m));
    EXPECT_EQ(out.sp.x, 9);
  }
  ExpectNoMarksLeft(scene);
  ExpectNoMarksLeft(walled.grid);
}

// Each remembered step is found again under its own grid, cell and
// direction only, among many that share the table; Start() forgets them.
TEST(LineStepMemo, FindsEachStepUnderItsOwnKey) {
  CLineStepMemo memo;
  memo.Start();
  CMapGrid* grids[2] = {reinterpret_cast<CMapGrid*>(0x1000), reinterpret_cast<CMapGrid*>(0x2000)};
  std::map<std::tuple<int, int, int, int>, LONG> stored;
  LONG id = 0;
  for (int g = 0; g < 2; ++g)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        for (int d = 0; d < 2; ++d) {
          CLineStepMemo::SEntry* slot = memo.Slot(grids[g], x, y, static_cast<BYTE>(d));
          if (slot == nullptr) continue;
          slot->iHits = ++id;
          stored[{g, x, y, d}] = id;
        }
  EXPECT_GT(stored.size(), 200u);
  for (const auto& [key, value] : stored) {
    const auto& [g, x, y, d] = key;
    const CLineStepMemo::SEntry* found = memo.Find(grids[g], x, y, static_cast<BYTE>(d));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->iHits, value) << g << " " << x << "," << y << " " << d;
  }
  EXPECT_EQ(memo.Find(grids[0], 8, 0, 0), nullptr);
  memo.Start();
  for (const auto& [key, value] : stored) {
    const auto& [g, x, y, d] = key;
    EXPECT_EQ(memo.Find(grids[g], x, y, static_cast<BYTE>(d)), nullptr);
  }
}

// Steps that differ in one part of their key only and start their search
// in the same slot: the one not remembered is not found.
TEST(LineStepMemo, StepsSharingTheirFirstSlotAreTold) {
  CMapGrid* grid = reinterpret_cast<CMapGrid*>(0x1000);
  CMapGrid* other = reinterpret_cast<CMapGrid*>(0x2000);
  const int home = CLineStepMemo::Home(5, 7, 1);
  // The first cell of the same column, of the same row, and the direction,
  // that share the home slot of (5, 7) in direction 1.
  LONG sameColumnY = -1;
  LONG sameRowX = -1;
  int direction = -1;
  for (LONG v = 0; v < 100000 && (sameColumnY < 0 || sameRowX < 0); ++v) {
    if (sameColumnY < 0 && v != 7 && CLineStepMemo::Home(5, v, 1) == home) sameColumnY = v;
    if (sameRowX < 0 && v != 5 && CLineStepMemo::Home(v, 7, 1) == home) sameRowX = v;
  }
  for (int d = 0; d < 256 && direction < 0; ++d)
    if (d != 1 && CLineStepMemo::Home(5, 7, static_cast<BYTE>(d)) == home) direction = d;
  ASSERT_GE(sameColumnY, 0);
  ASSERT_GE(sameRowX, 0);
  CLineStepMemo memo;
  memo.Start();
  ASSERT_NE(memo.Slot(grid, 5, 7, 1), nullptr);
  EXPECT_NE(memo.Find(grid, 5, 7, 1), nullptr);
  EXPECT_EQ(memo.Find(other, 5, 7, 1), nullptr);
  EXPECT_EQ(memo.Find(grid, 5, sameColumnY, 1), nullptr);
  EXPECT_EQ(memo.Find(grid, sameRowX, 7, 1), nullptr);
  if (direction >= 0) {
    EXPECT_EQ(memo.Find(grid, 5, 7, static_cast<BYTE>(direction)), nullptr);
  }
  // A direction whose search starts a few slots before a remembered step's
  // slot and runs over taken slots into it: it is not taken for that step.
  LONG row = -1;
  int before = -1;
  int gap = 0;
  for (LONG y = 0; y < 4096 && row < 0; ++y)
    for (int d = 0; d < 256 && row < 0; ++d) {
      const int k = (CLineStepMemo::Home(5, y, 1) - CLineStepMemo::Home(5, y, static_cast<BYTE>(d)) +
                     CLineStepMemo::kSize) %
                    CLineStepMemo::kSize;
      if (k >= 1 && k < CLineStepMemo::kProbes) {
        row = y;
        before = d;
        gap = k;
      }
    }
  ASSERT_GE(row, 0);
  const int rowHome = CLineStepMemo::Home(5, row, 1);
  CLineStepMemo chained;
  chained.Start();
  for (int k = gap; k >= 1; --k) {
    const int slot = (rowHome - k + CLineStepMemo::kSize) % CLineStepMemo::kSize;
    LONG filler = -1;
    for (LONG x = 100; x < 200000 && filler < 0; ++x)
      if (CLineStepMemo::Home(x, 0, 0) == slot) filler = x;
    ASSERT_GE(filler, 0);
    ASSERT_NE(chained.Slot(grid, filler, 0, 0), nullptr);
  }
  ASSERT_NE(chained.Slot(grid, 5, row, 1), nullptr);
  EXPECT_NE(chained.Find(grid, 5, row, 1), nullptr);
  EXPECT_EQ(chained.Find(grid, 5, row, static_cast<BYTE>(before)), nullptr);
}

}  // namespace
