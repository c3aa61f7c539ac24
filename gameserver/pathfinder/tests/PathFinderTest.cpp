#include <gtest/gtest.h>

#include <cstdlib>

#include "gameserver/commands/CmdBase.h"
#include "gameserver/pathfinder/GroupPath.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "world/attributes/combat/AttackPath.h"

namespace {

// A command of no kind of its own: the entities and the target are all the
// group request reads.
class GroupCommand : public CmdBase {
 public:
  GroupCommand() : CmdBase(nullptr, 0, nullptr, 0, 0) {}
  BYTE GetType() const override { return 0; }
  const char* GetClassName() const override { return "GroupCommand"; }
};

std::vector<std::string> Open(int w = 32, int h = 16) { return std::vector<std::string>(h, std::string(w, '.')); }

// Row 8 is a wall from x = 0 to 27; the way round is at its right end.
std::vector<std::string> Walled() {
  std::vector<std::string> rows = Open();
  for (int x = 0; x < 28; ++x) rows[8][static_cast<size_t>(x)] = '#';
  return rows;
}

TEST(PathFinderServices, LineFreeWalksToTheTargetOrStopsBeforeTheWall) {
  EntityScene scene(Walled());
  IPathFinder finder(nullptr);
  SEntity* unit = scene.Unit(4, 4);
  MapPos to = scene.At(-1, 3);
  EXPECT_FALSE(finder.LineFree(unit, scene.At(4, 4), &to));
  EXPECT_EQ(to.sp.x, -1) << "a negative target is refused before any walk";
  to = scene.At(14, 4);
  EXPECT_TRUE(finder.LineFree(unit, scene.At(4, 4), &to));
  EXPECT_EQ(to.sp.x, 14);
  to = scene.At(4, 12);
  EXPECT_FALSE(finder.LineFree(unit, scene.At(4, 4), &to));
  EXPECT_EQ(to.sp.x, 4);
  EXPECT_EQ(to.sp.y, 7);
  ExpectNoMarksLeft(scene);
}

TEST(PathFinderServices, OpenRadiusIsTheRoomsHalfReachOrTheLimit) {
  std::vector<std::string> rows = Open();
  // A closed room with the inside x 6..10, y 4..8.
  for (int x = 5; x <= 11; ++x) rows[3][static_cast<size_t>(x)] = rows[9][static_cast<size_t>(x)] = '#';
  for (int y = 3; y <= 9; ++y) rows[static_cast<size_t>(y)][5] = rows[static_cast<size_t>(y)][11] = '#';
  EntityScene scene(rows);
  IPathFinder finder(nullptr);
  SEntity* inside = scene.Unit(8, 6);
  const float room = finder.OpenRadius(inside, scene.At(8, 6), 10.0f);
  EXPECT_FLOAT_EQ(room, CellDistanceLookup(2, 2) * 0.5f);
  SEntity* outside = scene.Unit(24, 8);
  EXPECT_FLOAT_EQ(finder.OpenRadius(outside, scene.At(24, 8), 3.0f), 3.0f);
  ExpectNoMarksLeft(scene);
}

TEST(PathFinderServices, FarthestReachableWaypoint) {
  EntityScene scene(Walled());
  IPathFinder finder(nullptr);
  SEntity* unit = scene.Unit(2, 4);
  WaypointList one;
  one.Init(10);
  one.AppendPos(scene.At(3, 4));
  EXPECT_EQ(finder.FarthestReachableWaypoint(&one, unit, 0, 1, false), 0);
  // A path along row 4 to x = 29, then down past the wall's end.
  WaypointList path;
  path.Init(100);
  for (int x = 2; x <= 29; ++x) path.AppendPos(scene.At(x, 4));
  for (int y = 5; y <= 12; ++y) path.AppendPos(scene.At(29, y));
  const LONG last = path.m_iCount;
  const LONG index = finder.FarthestReachableWaypoint(&path, unit, 0, last, false);
  const WaypointNode* n = path.NodeAt(index);
  EXPECT_EQ(n->x, 29);
  EXPECT_LE(n->y, 7) << "the cells seen past the wall's end are blocked by it";
  EXPECT_EQ(finder.FarthestReachableWaypoint(&path, unit, 30, 31, false), 30) << "nothing above first is tried";
  ExpectNoMarksLeft(scene);
}

TEST(PathFinderServices, StandAndPlacementChecks) {
  EntityScene scene(Walled());
  IPathFinder finder(nullptr);
  TestEntity probe(0);
  MapPos out;
  EXPECT_TRUE(finder.FindStandPosition(&out, &probe.type, scene.At(6, 5)));
  EXPECT_EQ(out.sp.x, 6);
  EXPECT_EQ(out.sp.y, 5);
  EXPECT_TRUE(finder.FindStandPosition(&out, &probe.type, scene.At(6, 8)));
  EXPECT_NE(out.sp.y, 8) << "a wall cell is left for one next to it";
  SEntity* unit = scene.Unit(3, 3);
  EXPECT_TRUE(finder.CanStandAt(unit, scene.At(6, 5)));
  EXPECT_FALSE(finder.CanStandAt(unit, scene.At(6, 8)));
  MapPos spot;
  ASSERT_TRUE(finder.FindFreeSpot(&spot, unit, scene.At(6, 8)));
  EXPECT_NE(spot.sp.y, 8);
  EXPECT_EQ(finder.m_pFoundQuery, nullptr);
  ExpectNoMarksLeft(scene);
}

// The inside test with the grid already found answers as the position's own
// validity check, at each edge, one past it and on a map that is gone; the
// placement near a cell at the edge tries its neighbours on the grid only.
TEST(PathFinderServices, CellOnGridAnswersAsTheValidityCheck) {
  EntityScene scene(Open());
  const struct {
    int x, y;
    bool inside;
  } cases[] = {{0, 0, true},   {31, 15, true}, {-1, 4, false}, {32, 4, false},
               {5, -1, false}, {5, 16, false}, {31, 0, true},  {0, 15, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    MapPos p = scene.At(0, 0);
    p.sp.x = static_cast<SHORT>(c.x);
    p.sp.y = static_cast<SHORT>(c.y);
    EXPECT_EQ(p.IsValid(), c.inside);
    EXPECT_EQ(IPathFinder::IsCellOnGrid(GridOfPos(p), p), c.inside);
    MapPos gone = p;
    gone.eidMap.uqId += 1;
    EXPECT_FALSE(gone.IsValid());
    EXPECT_FALSE(IPathFinder::IsCellOnGrid(GridOfPos(gone), gone));
  }
  IPathFinder finder(nullptr);
  SEntity* unit = scene.Unit(3, 3);
  EXPECT_TRUE(finder.CanPlaceEntityNear(unit, scene.At(31, 15)));
  MapPos outside = scene.At(0, 0);
  outside.sp.x = 32;
  EXPECT_FALSE(finder.CanPlaceEntityNear(unit, outside));
  EXPECT_FALSE(finder.CanPlaceEntity(unit, outside, false));
}

// The placement near a cell answers as its single tries would: the larger
// footprint there, else its own footprint there and on one of the four
// cells around, over every cell of a walled map with units on it, its
// edges and one cell past them.
TEST(PathFinderServices, PlacementNearAnswersAsItsSingleTries) {
  // A free cell walled in on its four sides at (15, 12), and a free cell
  // whose only free neighbour is (20, 13).
  std::vector<std::string> rows = Walled();
  for (const auto& [x, y] : CellList{{14, 12}, {16, 12}, {15, 11}, {15, 13}, {19, 12}, {21, 12}, {20, 11}})
    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  EntityScene scene(rows);
  IPathFinder finder(nullptr);
  SEntity* unit = scene.Unit(3, 3);
  for (const auto& [x, y] : CellList{{10, 7}, {12, 9}, {29, 8}, {30, 2}, {5, 12}}) scene.Unit(x, y);
  SEntity* wide = scene.Unit(20, 4, 1);
  int near = 0;
  int nearOnly = 0;
  for (SEntity* e : {unit, wide})
    for (int y = -1; y <= 16; ++y)
      for (int x = -1; x <= 32; ++x) {
        MapPos p = scene.At(0, 0);
        p.sp.x = static_cast<SHORT>(x);
        p.sp.y = static_cast<SHORT>(y);
        bool single = finder.CanPlaceEntity(e, p, true);
        if (!single && finder.CanPlaceEntity(e, p, false)) {
          for (const auto& [dx, dy] : CellList{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}) {
            MapPos q = p;
            q.sp.x = static_cast<SHORT>(x + dx);
            q.sp.y = static_cast<SHORT>(y + dy);
            single = single || finder.CanPlaceEntity(e, q, false);
          }
          nearOnly += single ? 1 : 0;
        }
        EXPECT_EQ(finder.CanPlaceEntityNear(e, p), single) << x << "," << y;
        near += single ? 1 : 0;
      }
  // Both answers, and the way through the cells around, were taken.
  EXPECT_GT(near, 100);
  EXPECT_LT(near, 2 * 34 * 18);
  EXPECT_GT(nearOnly, 0);
  EXPECT_FALSE(finder.CanPlaceEntityNear(nullptr, scene.At(6, 5)));
  EXPECT_TRUE(finder.CanPlaceEntity(unit, scene.At(15, 12), false));
  EXPECT_FALSE(finder.CanPlaceEntityNear(unit, scene.At(15, 12)));
  EXPECT_TRUE(finder.CanPlaceEntityNear(unit, scene.At(20, 12)));
}

TEST(PathFinderServices, RequestPathSearchesOrTakesTheFreeLine) {
  const std::vector<std::string> rows = Walled();
  EntityScene scene(rows);
  IPathFinder finder(nullptr);
  SEntity* unit = scene.Unit(4, 4);
  Complexid behindWall;
  behindWall.AssignMapPos(scene.At(4, 12));
  SMovePath move;
  move.bStraight = 1;
  finder.RequestPath(&move, unit, nullptr, behindWall, 0.0f);
  EXPECT_EQ(move.bComplete, 1);
  EXPECT_EQ(move.bStraight, 0);
  CellList cells = Cells(move.path);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.back(), std::make_pair(4, 12));
  ExpectWalkable(cells, {4, 4}, rows);

  // An old path is dropped when the line to the target is free.
  Complexid open;
  open.AssignMapPos(scene.At(14, 4));
  WaypointList previous;
  previous.Init(100);
  previous.AppendPos(scene.At(5, 5));
  finder.RequestPath(&move, unit, &previous, open, 0.0f);
  EXPECT_EQ(previous.m_iCount, 0);
  EXPECT_EQ(move.bComplete, 0);
  EXPECT_EQ(move.bStraight, 0);
  cells = Cells(move.path);
  ASSERT_EQ(cells.size(), 11u);
  EXPECT_EQ(cells.front(), std::make_pair(4, 4));
  EXPECT_EQ(cells.back(), std::make_pair(14, 4));
  ExpectNoMarksLeft(scene);
}

TEST(PathFinderServices, GroupRequestNeedsTwoEntitiesAndAnEntityTarget) {
  EntityScene scene(Open());
  IPathFinder finder(nullptr);
  SEntity* a = scene.Unit(2, 2);
  SEntity* b = scene.Unit(2, 12);
  SEntity* goal = scene.Unit(20, 10);
  auto refOf = [](const SEntity* e) { return SXxxEntityRef{1, e->Id.wId, e->Id.uqId}; };
  {
    GroupCommand one;
    one.m_Entities.Add(refOf(a));
    one.m_Target.AssignEntity(goal);
    finder.RequestGroupPaths(&one);
    EXPECT_EQ(one.GetEntityDataCount(), 0);
  }
  {
    GroupCommand toPlace;
    toPlace.m_Entities.Add(refOf(a));
    toPlace.m_Entities.Add(refOf(b));
    toPlace.m_Target.AssignMapPos(scene.At(20, 10));
    finder.RequestGroupPaths(&toPlace);
    EXPECT_EQ(toPlace.GetEntityDataCount(), 0);
  }
  GroupCommand both;
  both.m_Entities.Add(refOf(a));
  both.m_Entities.Add(refOf(b));
  both.m_Target.AssignEntity(goal);
  finder.RequestGroupPaths(&both);
  // The command keeps each entity's plan as that entity's move path: a
  // complete straight line of neighbouring cells from the entity to the
  // goal, with the entity's start and the command's target.
  EXPECT_EQ(both.GetEntityDataCount(), 2);
  EXPECT_EQ(both.FindEntityData(goal), nullptr);
  for (SEntity* e : {a, b}) {
    const CAttackPath* kept = both.FindEntityData(e);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_pEntity, e);
    EXPECT_EQ(kept->m_bStraight, 1);
    EXPECT_EQ(kept->m_bSuccess, 1);
    EXPECT_TRUE(kept->m_FromPos.Equals(e->mpPos));
    EXPECT_TRUE(kept->m_cidTarget.Equals(both.m_Target));
    ASSERT_GT(kept->GetPointCount(), 0);
    LONG x = e->mpPos.sp.x;
    LONG y = e->mpPos.sp.y;
    for (const SPathPoint& point : kept->GetPoints()) {
      EXPECT_LE(std::abs(point.x - x), 1);
      EXPECT_LE(std::abs(point.y - y), 1);
      x = point.x;
      y = point.y;
    }
    EXPECT_LE(std::abs(x - goal->mpPos.sp.x) + std::abs(y - goal->mpPos.sp.y), 3);
  }
  // A second plan replaces the first; an entity of the same slot with
  // another unique number finds none.
  finder.RequestGroupPaths(&both);
  EXPECT_EQ(both.GetEntityDataCount(), 2);
  a->Id.uqId += 1;
  EXPECT_EQ(both.FindEntityData(a), nullptr);
  a->Id.uqId -= 1;
  EXPECT_NE(both.FindEntityData(a), nullptr);
  ExpectNoMarksLeft(scene);
}

}  // namespace
