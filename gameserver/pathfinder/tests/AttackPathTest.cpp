#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/ShapePage.h"

namespace {

// Row 8 is a wall from x = 0 to 27; the way round is at its right end.
std::vector<std::string> AttackPathWalledRows() {
  std::vector<std::string> rows(16, std::string(32, '.'));
  for (int x = 0; x < 28; ++x) rows[8][static_cast<size_t>(x)] = '#';
  return rows;
}

// The scene with a path finder the routes ask.
struct AttackPathScene : EntityScene {
  AttackPathScene() : EntityScene(AttackPathWalledRows()), finder(nullptr) { finder.MakeCurrent(); }
  ~AttackPathScene() { g_pPathFinder = nullptr; }
  SPathPoint Point(SHORT x, SHORT y) const {
    SPathPoint p;
    p.id = grid()->m_eidMap;
    p.x = x;
    p.y = y;
    return p;
  }
  SPathPoint Blocker(const SEntity* entity) const {
    SPathPoint p;
    p.id = entity->Id;
    p.x = p.y = kPathBlockerCell;
    return p;
  }
  IPathFinder finder;
};

std::vector<std::pair<int, int>> AttackPathCells(const CAttackPath& path) {
  std::vector<std::pair<int, int>> out;
  for (const SPathPoint& p : path.GetPoints()) out.emplace_back(p.x, p.y);
  return out;
}

TEST(AttackPath, SameStartKeepsTheRouteANeighbouringCellAsksAgain) {
  AttackPathScene scene;
  SEntity* unit = scene.Unit(4, 4);
  Complexid target;
  target.AssignMapPos(scene.At(4, 12));
  CAttackPath path(unit);
  EXPECT_EQ(path.Request(unit, target, nullptr, 6.0f), 0.0f) << "an ordered walk keeps no range";
  ASSERT_GT(path.GetPointCount(), 0);
  const auto first = AttackPathCells(path);
  EXPECT_EQ(first.back(), std::make_pair(4, 12));
  EXPECT_EQ(path.m_bSuccess, 1);
  EXPECT_EQ(path.m_bReceived, 0);
  EXPECT_EQ(path.m_fMaxRange, 0.0f);
  path.AdvanceTo(3);
  ASSERT_EQ(path.m_iBreakpointIndex, 3);

  // The same cell (another float position inside it) and the same target.
  unit->mpPos.fp.x += 0.25f;
  path.Request(unit, target, nullptr, 0.0f);
  EXPECT_EQ(path.m_iBreakpointIndex, -1);
  EXPECT_EQ(AttackPathCells(path), first);

  // One cell on: a new route that starts from there.
  RemoveEntityFromGrid(unit);
  AddEntityToGrid(scene.grid(), unit, scene.At(5, 4));
  path.Request(unit, target, nullptr, 0.0f);
  EXPECT_NE(AttackPathCells(path), first);
  EXPECT_EQ(path.m_FromPos.sp.x, 5);
  EXPECT_EQ(path.m_iBreakpointIndex, -1) << "a new route has no break point yet";

  // A repeat with the route's own target (the reference the reset clears)
  // from a new cell asks again for the same target.
  RemoveEntityFromGrid(unit);
  AddEntityToGrid(scene.grid(), unit, scene.At(6, 4));
  path.Request(unit, path.m_cidTarget, nullptr, 0.0f);
  EXPECT_TRUE(path.m_cidTarget.Equals(target));
  EXPECT_EQ(AttackPathCells(path).back(), std::make_pair(4, 12));

  // Another target from the same cell asks again too.
  Complexid other;
  other.AssignMapPos(scene.At(20, 4));
  path.Request(unit, other, nullptr, 0.0f);
  EXPECT_EQ(AttackPathCells(path).back(), std::make_pair(20, 4));
  ExpectNoMarksLeft(scene);
}

TEST(AttackPath, FinalBreakPointOnlyBelowTheLimit) {
  AttackPathScene scene;
  SEntity* unit = scene.Unit(0, 0);
  struct Case {
    LONG points;
    BYTE final;
  };
  for (const Case c : {Case{1, 1}, Case{149, 1}, Case{150, 0}}) {
    CAttackPath path(unit);
    for (LONG i = 0; i < c.points; ++i) ASSERT_TRUE(path.AppendPoint(scene.Point(static_cast<SHORT>(i % 30), 2)));
    path.AdvanceTo(c.points - 1);
    EXPECT_EQ(path.m_iBreakpointIndex, c.points - 1) << c.points;
    EXPECT_EQ(path.m_bFinalBreakpoint, c.final) << c.points;
    // NextBreakpoint at the last point stays there either way.
    path.NextBreakpoint();
    EXPECT_EQ(path.m_iBreakpointIndex, c.points - 1) << c.points;
  }
  CAttackPath full(unit);
  for (LONG i = 0; i < kAttackPathLimit; ++i) full.AppendPoint(scene.Point(1, 1));
  EXPECT_FALSE(full.AppendPoint(scene.Point(1, 1))) << "the 151st point is refused";
  EXPECT_EQ(full.GetPointCount(), kAttackPathLimit);
}

TEST(AttackPath, AdvancingSkipsPointsWhereTheEntityCannotStand) {
  AttackPathScene scene;
  SEntity* unit = scene.Unit(4, 4);
  SEntity* gate = scene.Unit(20, 2);
  // Points 2 and 3 lie in the wall; 5 is a blocker.
  const std::vector<SPathPoint> points = {scene.Point(4, 6), scene.Point(4, 7), scene.Point(4, 8),
                                          scene.Point(5, 8), scene.Point(5, 9), scene.Blocker(gate),
                                          scene.Point(6, 9)};
  struct Case {
    std::vector<LONG> cut;  // the points kept (indexes into points)
    LONG start;             // break point before
    LONG to;                // AdvanceTo
    LONG index;             // break point after
    BYTE final;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, 0, 2, 4, 1},     // over the wall to the first standable point
      {{0, 1, 2, 3}, 0, 2, 3, 1},        // none standable after: the last point
      {{0, 1, 2, 3, 5, 6}, 0, 2, 0, 0},  // the skip runs into a blocker: nothing moves
      {{0, 1, 5, 6}, 0, 2, 0, 0},        // a blocker is never a break point
      {{0, 1, 5, 6}, 0, 9, 0, 0},        // past the end: nothing
      {{0, 1, 5, 6}, 0, 3, 3, 1},        // after the blocker
  };
  for (const Case& c : cases) {
    CAttackPath path(unit);
    for (LONG i : c.cut) path.AppendPoint(points[static_cast<size_t>(i)]);
    path.AdvanceTo(c.start);
    path.AdvanceTo(c.to);
    EXPECT_EQ(path.m_iBreakpointIndex, c.index) << c.to;
    EXPECT_EQ(path.m_bFinalBreakpoint, c.final) << c.to;
    const SPathPoint& at = path.GetPoints()[static_cast<size_t>(c.index)];
    EXPECT_EQ(path.m_Breakpoint.sp.x, at.x);
    EXPECT_EQ(path.m_Breakpoint.sp.y, at.y);
    EXPECT_EQ(path.m_Breakpoint.fp.x, static_cast<float>(at.x));
    EXPECT_EQ(path.m_Breakpoint.sp.level, 0);
  }
  ExpectNoMarksLeft(scene);
}

TEST(AttackPath, BlockersSplitAndName) {
  AttackPathScene scene;
  SEntity* unit = scene.Unit(4, 4);
  SEntity* gate = scene.Unit(20, 2);
  CAttackPath path(unit);
  EXPECT_EQ(path.GetBlocker(), nullptr) << "no points";
  path.AppendPoint(scene.Point(1, 1));
  path.AppendPoint(scene.Point(2, 1));
  path.AppendPoint(scene.Blocker(gate));
  EXPECT_EQ(path.GetBlocker(), nullptr) << "a blocker as the last point does not count";
  path.AppendPoint(scene.Point(3, 1));
  EXPECT_EQ(path.GetBlocker(), gate);

  CAttackPath before(unit), after(unit);
  before.AppendPoint(scene.Point(9, 9));
  path.SplitAtBlocker(before, after);
  EXPECT_EQ(AttackPathCells(before), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
  EXPECT_EQ(AttackPathCells(after), (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_EQ(AttackPathCells(path), (std::vector<std::pair<int, int>>{{3, 1}})) << "moved points and the blocker left";

  // A blocker naming an entity that is gone names nothing.
  CAttackPath stale(unit);
  SPathPoint gone = scene.Blocker(gate);
  gone.id.uqId += 1;
  stale.AppendPoint(gone);
  stale.AppendPoint(scene.Point(3, 1));
  EXPECT_EQ(stale.GetBlocker(), nullptr);
  EXPECT_EQ(PathPointGrid(gone), nullptr);
  EXPECT_EQ(PathPointGrid(scene.Point(3, 1)), scene.grid());
}

TEST(AttackPath, ReplanStepsTheIndexThenTakesTheFarthestReachablePoint) {
  struct Case {
    BYTE mode;
    LONG index;
    LONG after;
  };
  const Case cases[] = {{1, 7, 0}, {2, 7, 8}, {3, 4, 0}, {3, 5, 0}, {3, 6, 1}, {3, 9, 4}, {4, 7, 0}, {0, 7, 7}, {9, 7, 7}};
  for (const Case& c : cases) {
    CAttackPath path;
    path.m_iBreakpointIndex = c.index;
    path.Replan(nullptr, c.mode);
    EXPECT_EQ(path.m_iBreakpointIndex, c.after) << int(c.mode) << " at " << c.index;
  }

  AttackPathScene scene;
  SEntity* unit = scene.Unit(2, 4);
  // Along row 4 to x = 29, then down past the wall's end (37 points: the
  // coarse search steps by 5 and misses the farthest one it could reach).
  CAttackPath path(unit);
  WaypointList same;
  same.Init(100);
  for (SHORT x = 2; x <= 29; ++x) path.AppendPoint(scene.Point(x, 4));
  for (SHORT y = 5; y <= 13; ++y) path.AppendPoint(scene.Point(29, y));
  for (const SPathPoint& p : path.GetPoints()) same.AppendPos(MapPosFromPathPoint(p));
  const LONG exact = scene.finder.FarthestReachableWaypoint(&same, unit, 0, same.m_iCount, false);
  const LONG coarse = scene.finder.FarthestReachableWaypoint(&same, unit, 0, same.m_iCount, true);
  ASSERT_NE(exact, coarse) << "the route must tell the two searches apart";
  path.Replan(unit, 4);
  EXPECT_EQ(path.m_iBreakpointIndex, exact);
  path.Replan(unit, 1);
  EXPECT_EQ(path.m_iBreakpointIndex, coarse);
  ExpectNoMarksLeft(scene);
}

// The route's points are searched in place as a waypoint list holds them:
// a blocker (a transport in the list) is never the point reached, and a
// break point further on counts the points from itself; the list search
// over the same points gives the same answer.
TEST(AttackPath, ReplanPassesOverABlockerAsTheListSearchDoes) {
  AttackPathScene scene;
  SEntity* unit = scene.Unit(2, 4);
  SEntity* gate = scene.Unit(20, 2);
  struct Case {
    LONG breakpoint;
    BYTE mode;
  };
  for (const Case& c : {Case{0, 4}, Case{3, 0}, Case{3, 2}, Case{0, 1}}) {
    CAttackPath path(unit);
    WaypointList same;
    same.Init(100);
    for (SHORT x = 2; x <= 10; ++x) path.AppendPoint(scene.Point(x, 4));
    path.AppendPoint(scene.Blocker(gate));
    path.m_iBreakpointIndex = c.breakpoint;
    const LONG first = c.mode == 2 ? c.breakpoint + 1 : c.mode == 4 || c.mode == 1 ? 0 : c.breakpoint;
    const LONG skipped = first > 0 ? first : 0;
    for (std::size_t n = static_cast<std::size_t>(skipped); n < path.GetPoints().size(); ++n) {
      const SPathPoint& p = path.GetPoints()[n];
      if (p.IsBlocker())
        same.AppendTransport(p.id, p.id);
      else
        same.AppendPos(MapPosFromPathPoint(p));
    }
    const LONG listed =
        scene.finder.FarthestReachableWaypoint(&same, unit, first - skipped, same.m_iCount, c.mode != 4) + skipped;
    path.Replan(unit, c.mode);
    EXPECT_EQ(path.m_iBreakpointIndex, listed) << c.breakpoint << " " << int{c.mode};
    if (c.mode == 4) {
      EXPECT_EQ(path.m_iBreakpointIndex, 8) << "the last walkable point, not the blocker";
    }
  }
  ExpectNoMarksLeft(scene);
}

TEST(AttackPath, CopiesAndDumps) {
  AttackPathScene scene;
  SEntity* unit = scene.Unit(4, 4);
  SEntity* other = scene.Unit(6, 4);
  unit->fpCenterPos.x = unit->fpPos.x + 1.5f;
  CAttackPath source(unit);
  EXPECT_EQ(source.m_fSize, 1.5f);
  std::string fresh;
  source.Dump(fresh);
  EXPECT_NE(fresh.find("\n breakpointindex 0 finalbreakpoint 0"), std::string::npos) << fresh;
  Complexid target;
  target.AssignMapPos(scene.At(4, 12));
  source.Request(unit, target, nullptr, 0.0f);
  ASSERT_GT(source.GetPointCount(), 1);

  CAttackPath copy(other);
  copy.m_fSize = 0.5f;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.m_bReceived, 1);
  EXPECT_EQ(copy.m_bSuccess, source.m_bSuccess);
  EXPECT_EQ(copy.m_pEntity, other);
  EXPECT_EQ(copy.m_fSize, 0.5f) << "the receiver keeps its own size";
  EXPECT_EQ(AttackPathCells(copy), AttackPathCells(source));
  EXPECT_TRUE(copy.m_cidTarget.Equals(target));

  // A request handed a shared route copies it.
  CAttackPath handed(other);
  handed.Request(other, target, &source, 0.0f);
  EXPECT_EQ(handed.m_bReceived, 1);
  EXPECT_EQ(AttackPathCells(handed), AttackPathCells(source));
  EXPECT_EQ(handed.m_FromPos.sp.x, 6) << "the start is the receiver's own";

  CAttackPath clone(kAttackPathLimit);
  source.Clone(clone);
  source.Reset();
  EXPECT_EQ(source.GetPointCount(), 0);
  EXPECT_GT(clone.GetPointCount(), 1) << "the clone owns its points";
  EXPECT_EQ(clone.m_pEntity, unit);
  std::string reset;
  source.Dump(reset);
  EXPECT_NE(reset.find("\n breakpointindex -1 finalbreakpoint 0"), std::string::npos) << reset;
  EXPECT_EQ(reset.rfind("\n Path   cidtarget:", 0), 0u);
  ExpectNoMarksLeft(scene);
}

// Keeps the markers drawn.
class AttackPathCanvas : public IShapePageCanvas {
 public:
  struct Mark {
    Vec3 at;
    float size;
    DWORD colour;
  };
  void Clear(int) override { marks.clear(); }
  void Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity*) override {
    EXPECT_EQ(element, 5);
    marks.push_back({at, size, colour});
  }
  void Line(int, const Vec3&, const Vec3&, float, DWORD) override {}
  std::vector<Mark> marks;
};

TEST(AttackPath, DrawsItsPointsAndSkipsWhatIsGone) {
  AttackPathScene scene;
  SEntity* unit = scene.Unit(4, 4);
  SEntity* gate = scene.Unit(20, 2);
  unit->fpCenterPos.x = unit->fpPos.x + 0.5f;
  unit->fpCenterPos.y = unit->fpPos.y;
  gate->fpCenterPos = {20.5f, 2.5f, 1.0f};
  CAttackPath path(unit);
  path.AppendPoint(scene.Point(4, 5));
  path.AppendPoint(scene.Point(4, 6));
  SPathPoint goneMap = scene.Point(4, 7);
  goneMap.id.uqId += 7;
  path.AppendPoint(goneMap);
  path.AppendPoint(scene.Blocker(gate));
  SPathPoint goneBlocker = scene.Blocker(gate);
  goneBlocker.id.uqId += 1;
  path.AppendPoint(goneBlocker);
  path.AppendPoint(scene.Point(4, 9));
  path.AdvanceTo(1);
  ASSERT_EQ(path.m_iBreakpointIndex, 1);
  AttackPathCanvas canvas;
  path.Draw(&canvas, 5);
  ASSERT_EQ(canvas.marks.size(), 4u) << "the two points whose entity is gone draw nothing";
  const float z = static_cast<float>(scene.grid()->m_sOriginZ);
  struct Want {
    float x, y, z, size;
    DWORD colour;
  };
  const Want want[] = {{4.5f, 5.0f, z, 0.5f, kAttackPathPointColour},
                       {4.5f, 6.0f, z, 0.5f, kAttackPathBreakColour},
                       {20.5f, 2.5f, 1.0f, 3.0f, kAttackPathPointColour},
                       {4.5f, 9.0f, z, 0.5f, kAttackPathPointColour}};
  for (std::size_t i = 0; i < 4; ++i) {
    // Grid points lie at their cell plus the grid's origin; the blocker at
    // its entity's centre.
    const float ox = i == 2 ? 0.0f : static_cast<float>(scene.grid()->m_sOriginX);
    const float oy = i == 2 ? 0.0f : static_cast<float>(scene.grid()->m_sOriginY);
    EXPECT_EQ(canvas.marks[i].at.x, want[i].x + ox) << i;
    EXPECT_EQ(canvas.marks[i].at.y, want[i].y + oy) << i;
    EXPECT_EQ(canvas.marks[i].size, want[i].size) << i;
    EXPECT_EQ(canvas.marks[i].colour, want[i].colour) << i;
  }
  EXPECT_EQ(canvas.marks[2].at.z, 1.0f);
  path.Draw(nullptr, 5);  // no canvas: nothing
}

}  // namespace
