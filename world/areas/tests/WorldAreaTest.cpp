#include <gtest/gtest.h>

#include <memory>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/areas/WorldArea.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/math/FastMath.h"

namespace {

// A flat map of w x h terrain cells with the playable rectangle (4, 4) to
// (2w - 4, 2h - 4).
std::unique_ptr<CMap> MakeMap(LONG w, LONG h) {
  static SMapChainOwner owner;
  return std::make_unique<CMap>(w, h, &owner);
}

int CountObstacles(const CWorldAreaSet& set, bool air) {
  int n = 0;
  for (int i = 0; i < set.GetCount(); ++i) {
    n += air ? set.GetAt(i)->m_AirObstacles.GetCount() : set.GetAt(i)->m_GroundObstacles.GetCount();
  }
  return n;
}

bool HasObstacleAt(const CAreaObstacleList& list, float x, float y, float radius) {
  for (int i = 0; i < list.GetCount(); ++i) {
    const CAreaObstacle* o = list.GetAt(i);
    if (o->x == x && o->y == y && o->radius == radius) return true;
  }
  return false;
}

TEST(WorldAreaGridTest, ColumnsAndRowsFromTheTerrainCells) {
  struct Case {
    LONG w;
    LONG h;
    int areas;
  };
  const Case cases[] = {{16, 16, 25}, {15, 16, 20}, {15, 15, 16}, {4, 3, 2}, {3, 3, 1}};
  for (const Case& c : cases) {
    auto map = MakeMap(c.w, c.h);
    CWorldAreaSet set;
    set.BuildAreas(nullptr, map.get(), kAreaTypeMap);
    EXPECT_EQ(set.GetCount(), c.areas) << c.w << " x " << c.h;
  }
}

TEST(WorldAreaGridTest, APointOnASharedEdgeBelongsToTheHighSide) {
  auto map = MakeMap(16, 16);
  CWorldAreaSet set;
  set.BuildAreas(nullptr, map.get(), kAreaTypeMap);
  struct Case {
    Vec2 point;
    Vec2 centre;
  };
  const Case cases[] = {
      {{8.0f, 0.0f}, {12.0f, 4.0f}},  {{7.999f, 0.0f}, {4.0f, 4.0f}}, {{8.0f, 8.0f}, {12.0f, 12.0f}},
      {{0.0f, 15.99f}, {4.0f, 12.0f}}, {{39.99f, 39.99f}, {36.0f, 36.0f}},
  };
  for (const Case& c : cases) {
    CWorldArea* area = set.FindArea(map.get(), c.point);
    ASSERT_NE(area, nullptr) << c.point.x << ", " << c.point.y;
    EXPECT_EQ(area->GetCentre().x, c.centre.x);
    EXPECT_EQ(area->GetCentre().y, c.centre.y);
  }
  // Outside the grid, and on the grid's own high edge, there is no area.
  EXPECT_EQ(set.FindArea(map.get(), {40.0f, 4.0f}), nullptr);
  EXPECT_EQ(set.FindArea(map.get(), {-0.01f, 4.0f}), nullptr);
}

TEST(WorldAreaGridTest, FindAreaAnswersFromItsCacheAndWalksOtherwise) {
  auto map = MakeMap(16, 16);
  auto other = MakeMap(8, 8);
  CWorldAreaSet set;
  set.BuildAreas(nullptr, map.get(), kAreaTypeMap);
  set.BuildAreas(nullptr, other.get(), kAreaTypeMap);
  CWorldArea* a = set.FindArea(map.get(), {20.0f, 20.0f});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(set.GetLastFound(), a);
  EXPECT_EQ(set.FindArea(map.get(), {17.0f, 23.0f}), a);
  // The same point on the other map is another area, found by the walk.
  CWorldArea* b = set.FindArea(other.get(), {20.0f, 20.0f});
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_EQ(b->GetMap(), other.get());
  EXPECT_EQ(set.GetLastFound(), b);
  // A miss walks every area.
  EXPECT_EQ(set.FindArea(map.get(), {100.0f, 0.0f}), nullptr);
  EXPECT_EQ(set.GetLastFound(), set.GetAt(set.GetCount() - 1));
  // Removing a map's areas forgets the cache and leaves the other map's.
  set.RemoveMapAreas(other.get());
  EXPECT_EQ(set.GetLastFound(), nullptr);
  EXPECT_EQ(set.GetCount(), 25);
  EXPECT_EQ(set.FindArea(other.get(), {20.0f, 20.0f}), nullptr);
}

TEST(WorldAreaGridTest, EveryQuadrantOfAnInnerAreaHoldsTheThreeAreasTouchingIt) {
  auto map = MakeMap(16, 16);
  CWorldAreaSet set;
  set.BuildAreas(nullptr, map.get(), kAreaTypeMap);
  CWorldArea* centre = set.FindArea(map.get(), {20.0f, 20.0f});
  ASSERT_NE(centre, nullptr);
  // The areas touching each quarter, by the centre of the square.
  const Vec2 touching[4][3] = {
      {{12, 20}, {12, 12}, {20, 12}},
      {{20, 12}, {28, 12}, {28, 20}},
      {{28, 20}, {28, 28}, {20, 28}},
      {{20, 28}, {12, 28}, {12, 20}},
  };
  for (int q = 0; q < 4; ++q) {
    EXPECT_EQ(centre->CountQuadrant(q), 3) << q;
    for (const Vec2& p : touching[q]) {
      CWorldArea* n = set.FindArea(map.get(), p);
      bool found = false;
      for (int s = 0; s < 3; ++s) found = found || centre->GetQuadrantSlot(q, s) == n;
      EXPECT_TRUE(found) << q << " " << p.x << ", " << p.y;
    }
  }
  EXPECT_EQ(centre->GetNeighbourSlot(7) != nullptr, true);
  EXPECT_EQ(centre->GetNeighbourSlot(8), nullptr);
  // The walk of one quadrant.
  centre->SelectQuadrant({16.5f, 23.9f});
  int walked = 0;
  while (centre->NextNeighbour() != nullptr) ++walked;
  EXPECT_EQ(walked, 3);
  // A corner area: the quarter that faces the grid holds three, the outer
  // one none.
  CWorldArea* corner = set.FindArea(map.get(), {0.0f, 0.0f});
  EXPECT_EQ(corner->CountQuadrant(0), 0);
  EXPECT_EQ(corner->CountQuadrant(1), 1);
  EXPECT_EQ(corner->CountQuadrant(2), 3);
  EXPECT_EQ(corner->CountQuadrant(3), 1);
  EXPECT_TRUE(corner->IsNeighbour(set.FindArea(map.get(), {9.0f, 9.0f})));
  EXPECT_FALSE(corner->IsNeighbour(centre));
  EXPECT_FALSE(corner->IsNeighbour(nullptr));
}

// A quadrant takes at most its 8 slots, the all-neighbours list 32; what is
// past them is dropped, not written over the next fields.
TEST(WorldAreaGridTest, NeighbourListsStopAtTheirLimits) {
  CWorldArea area(kAreaTypeMap, nullptr, nullptr, 0.0f, 0.0f, kAreaHalfSize);
  std::vector<std::unique_ptr<CWorldArea>> others;
  for (int k = 0; k < 34; ++k) {
    others.push_back(std::make_unique<CWorldArea>(kAreaTypeMap, nullptr, nullptr, -100.0f - 8.0f * k, -100.0f,
                                                  kAreaHalfSize));
  }
  for (int k = 0; k < 32; ++k) EXPECT_EQ(area.AddNeighbour(others[k].get()), k);
  EXPECT_EQ(area.AddNeighbour(others[32].get()), -1);
  EXPECT_EQ(area.AddNeighbour(others[3].get()), 3);  // already there
  EXPECT_EQ(area.AddNeighbour(nullptr), -1);
  EXPECT_EQ(area.CountQuadrant(0), kAreaQuadrantSlots);
  for (int q = 1; q < 4; ++q) EXPECT_EQ(area.CountQuadrant(q), 0);
  EXPECT_TRUE(area.IsNeighbour(others[7].get()));
  EXPECT_FALSE(area.IsNeighbour(others[8].get()));
}

TEST(WorldAreaObstacleTest, BorderObstaclesAroundThePlayableRectangle) {
  auto map = MakeMap(16, 16);  // playable 4 .. 28
  CWorldAreaSet set;
  set.BuildAreas(nullptr, map.get(), kAreaTypeMap);
  // Four rows and four columns of 32 points, in both lists.
  EXPECT_EQ(CountObstacles(set, false), 256);
  EXPECT_EQ(CountObstacles(set, true), 256);
  const Vec2 points[] = {{10, 1}, {10, 2}, {10, 31}, {10, 30}, {1, 17}, {2, 17}, {31, 17}, {30, 17}, {0, 1}};
  for (const Vec2& p : points) {
    CWorldArea* area = set.FindArea(map.get(), p);
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(HasObstacleAt(area->m_GroundObstacles, p.x, p.y, 0.5f)) << p.x << ", " << p.y;
    EXPECT_TRUE(HasObstacleAt(area->m_AirObstacles, p.x, p.y, 0.5f)) << p.x << ", " << p.y;
  }
  // Inside the rectangle there is nothing.
  EXPECT_EQ(set.FindArea(map.get(), {20.0f, 20.0f})->m_GroundObstacles.GetCount(), 0);
}

TEST(WorldAreaObstacleTest, TerrainCellsThatBlockGroundAndAirUnits) {
  static const STerrainKind kindB{kMapTerrainKindB};
  static const STerrainKind kindA{kMapTerrainKindA};
  struct Case {
    const char* name;
    BYTE slope;
    float height;
    BYTE flags;
    int stackB;  // 2: both top layers carry the id; 1: the top only
    int ground;
    int air;
  };
  const Case cases[] = {
      {"flat", 0, 0.0f, 0, 0, 0, 0},         {"slope 36", 36, 0.0f, 0, 0, 4, 0},
      {"slope 35", 35, 0.0f, 0, 0, 0, 0},    {"height 8.0", 0, 8.0f, 0, 0, 4, 1},
      {"height 7.99", 0, 7.99f, 0, 0, 0, 0}, {"flag 0x08", 0, 0.0f, 0x08, 0, 4, 0},
      {"flag 0x10", 0, 0.0f, 0x10, 0, 0, 1}, {"id twice", 0, 0.0f, 0, 2, 4, 0},
      {"id on top once", 0, 0.0f, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    auto map = MakeMap(16, 16);
    map->GetCellSummary(5, 5)->ucSlope = c.slope;
    map->GetCellSummary(5, 5)->fAvgHeight = c.height;
    map->GetCell(5, 5)->ucFlags = c.flags;
    SCellStack& stack = map->m_pCellStacks[map->GetCellIndex(5, 5)];
    if (c.stackB == 2) {
      stack.apKinds[0] = &kindB;
      stack.apKinds[1] = &kindB;
      stack.ucCount = 2;
    } else if (c.stackB == 1) {
      stack.apKinds[0] = &kindA;
      stack.apKinds[1] = &kindB;
      stack.ucCount = 2;
    }
    CWorldAreaSet set;
    set.BuildAreas(nullptr, map.get(), kAreaTypeMap);
    CWorldArea* area = set.FindArea(map.get(), {11.0f, 11.0f});
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->m_GroundObstacles.GetCount(), c.ground) << c.name;
    EXPECT_EQ(area->m_AirObstacles.GetCount(), c.air) << c.name;
    if (c.ground == 4) {
      const float expected[4][2] = {{10.5f, 10.5f}, {10.5f, 11.5f}, {11.5f, 10.5f}, {11.5f, 11.5f}};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(area->m_GroundObstacles.GetAt(i)->x, expected[i][0]) << c.name;
        EXPECT_EQ(area->m_GroundObstacles.GetAt(i)->y, expected[i][1]) << c.name;
        EXPECT_EQ(area->m_GroundObstacles.GetAt(i)->radius, 0.5f) << c.name;
      }
    }
    if (c.air == 1) {
      EXPECT_EQ(area->m_AirObstacles.GetAt(0)->x, 11.0f);
      EXPECT_EQ(area->m_AirObstacles.GetAt(0)->radius, 1.0f);
    }
  }
}

// A static entity with both radii.
struct StaticEntity {
  SEntityType type;
  SEntity entity;
  StaticEntity(float groundRadius, float airRadius) {
    type.SquareBaseShell = std::make_unique<SquareBaseShell>();
    type.SquareBaseShell->fGroundRadius = groundRadius;
    type.SquareBaseShell->fAirRadius = airRadius;
    entity.Clear();
    entity.pType = &type;
  }
  // As the area puts a static entity in: air first, then ground, the
  // pointer left on the last.
  void AddTo(CWorldArea& area, Vec2 at) {
    const SquareBaseShell* shell = type.SquareBaseShell.get();
    if (shell->fAirRadius != 0.0f) entity.pAreaObstacle = area.m_AirObstacles.AddEntity(&entity, shell, kObstacleKindAir, at);
    if (shell->fGroundRadius != 0.0f)
      entity.pAreaObstacle = area.m_GroundObstacles.AddEntity(&entity, shell, kObstacleKindGround, at);
  }
  const CAreaObstacle* Obstacle() const { return static_cast<const CAreaObstacle*>(entity.pAreaObstacle); }
};

TEST(WorldAreaObstacleTest, TheEntityPointerStaysOnTheGroundObstacleWhenTheListsMove) {
  CWorldArea area(kAreaTypeMap, nullptr, nullptr, 0.0f, 0.0f, kAreaHalfSize);
  area.m_GroundObstacles.Add({1, 1}, 0.5f);
  area.m_AirObstacles.Add({1, 1}, 0.5f);
  StaticEntity e(1.5f, 2.5f);
  e.AddTo(area, {4.0f, 4.0f});
  auto check = [&](const char* when) {
    ASSERT_NE(e.Obstacle(), nullptr) << when;
    EXPECT_EQ(e.Obstacle()->ucKind, kObstacleKindGround) << when;
    EXPECT_EQ(e.Obstacle()->pEntity, &e.entity) << when;
    EXPECT_EQ(e.Obstacle()->radius, 1.5f) << when;
    EXPECT_EQ(e.Obstacle()->pOwner, &area) << when;
  };
  check("added");
  for (int i = 0; i < 12; ++i) area.m_AirObstacles.Add({2, 2}, 0.5f);
  check("air list grown");
  for (int i = 0; i < 12; ++i) area.m_GroundObstacles.Add({2, 2}, 0.5f);
  check("ground list grown");
  // The first obstacles go: the last ones move into their slots, and the
  // lists shrink.
  for (int i = 0; i < 12; ++i) area.m_AirObstacles.RemoveAt(0);
  check("air list compacted");
  for (int i = 0; i < 12; ++i) area.m_GroundObstacles.RemoveAt(0);
  check("ground list compacted");
  EXPECT_EQ(area.m_GroundObstacles.GetCount(), 2);
  EXPECT_EQ(area.m_AirObstacles.GetCount(), 2);
  // Removing the entity takes both its obstacles.
  area.RemoveEntity(&e.entity);
  EXPECT_EQ(area.m_GroundObstacles.GetCount(), 1);
  EXPECT_EQ(area.m_AirObstacles.GetCount(), 1);
}

TEST(WorldAreaObstacleTest, GroundRadiusOfTheWideFlagAndTheAirOnlyEntity) {
  CWorldArea area(kAreaTypeMap, nullptr, nullptr, 0.0f, 0.0f, kAreaHalfSize);
  StaticEntity wide(1.5f, 0.0f);
  wide.entity.dwFlags2 = kAreaWideGroundFlag;
  wide.AddTo(area, {2.0f, 2.0f});
  EXPECT_EQ(wide.Obstacle()->radius, kAreaWideGroundRadius);
  EXPECT_EQ(area.m_AirObstacles.GetCount(), 0);
  StaticEntity air(0.0f, 3.0f);
  air.AddTo(area, {5.0f, 5.0f});
  ASSERT_NE(air.Obstacle(), nullptr);
  EXPECT_EQ(air.Obstacle()->ucKind, kObstacleKindAir);
  EXPECT_EQ(air.Obstacle()->radius, 3.0f);
  // An air obstacle of an entity without ground radius follows a move.
  area.m_AirObstacles.Add({1, 1}, 0.5f);
  area.m_AirObstacles.Add({1, 1}, 0.5f);
  area.m_AirObstacles.Add({1, 1}, 0.5f);
  area.m_AirObstacles.Add({1, 1}, 0.5f);
  EXPECT_EQ(air.Obstacle()->pEntity, &air.entity);
  EXPECT_TRUE(area.RemoveObstacle(air.Obstacle()));
  EXPECT_EQ(area.m_AirObstacles.GetCount(), 4);
  CAreaObstacle stray;
  stray.ucKind = kObstacleKindGround;
  EXPECT_FALSE(area.RemoveObstacle(&stray));
  EXPECT_FALSE(area.RemoveObstacle(nullptr));
}

TEST(WorldAreaObstacleTest, ListGrowthAndShrinking) {
  struct Case {
    int capacity;  // set before the removal
    int count;
    int countAfter;
    int capacityAfter;
  };
  const Case cases[] = {
      {15, 5, 4, 10},  // two steps free: one step goes
      {15, 7, 6, 15},  // 6 left: less than two steps free
      {15, 6, 5, 10},  {5, 1, 0, 5}, {10, 1, 0, 5},
  };
  for (const Case& c : cases) {
    CAreaObstacleList list;
    list.Resize(c.capacity);
    for (int i = 0; i < c.count; ++i) list.Add({static_cast<float>(i), 0.0f}, 0.5f);
    ASSERT_EQ(list.GetCapacity(), c.capacity);
    list.RemoveAt(0);
    EXPECT_EQ(list.GetCount(), c.countAfter) << c.count << " of " << c.capacity;
    EXPECT_EQ(list.GetCapacity(), c.capacityAfter) << c.count << " of " << c.capacity;
    // The last item moved into the gap.
    if (c.countAfter > 0) {
      EXPECT_EQ(list.GetAt(0)->x, static_cast<float>(c.count - 1));
    }
  }
  // Growth: a step before count + 1 reaches the capacity.
  CAreaObstacleList list;
  const int capacities[] = {5, 5, 5, 5, 10, 10, 10, 10, 10, 15};
  for (int i = 0; i < 10; ++i) {
    list.Add({0, 0}, 1.0f);
    EXPECT_EQ(list.GetCapacity(), capacities[i]) << i;
  }
  list.RemoveAt(10);  // past the end: nothing
  list.RemoveAt(-1);
  EXPECT_EQ(list.GetCount(), 10);
}

// A ground record at the origin, standing still, with its area.
struct PushFixture {
  SEntity entity;
  CWorldArea area{kAreaTypeMap, nullptr, nullptr, -4.0f, -4.0f, kAreaHalfSize};
  AreaEntity record;
  PushFixture(float radius, float speedLimit) {
    entity.Clear();
    record.pOwner = &entity;
    record.Radius = radius;
    record.fSpeedLimit = speedLimit;
    record.ucState = eAction;
    record.pOwnerArea = &area;
  }
};

TEST(WorldAreaPushTest, ObstaclePushByDistanceAndRadius) {
  struct Case {
    const char* name;
    float recordRadius;
    float obstacleRadius;
    float distance;  // along +x from the obstacle to the record
    float vy;        // the record's velocity (0, vy)
    float px;
    float py;
    int right;
    int left;
  };
  const float d1 = 1.0f / 11.0f;
  const Case cases[] = {
      // C = radius - speed limit below 0.1: never a push.
      {"C 0.09", 0.5f, 1.09f, 1.0f, 0.0f, 0, 0, 0, 0},
      // D = distance - r - C.
      {"D <= 0, left", 0.5f, 2.0f, 1.0f, 0.0f, 1.0f, -2.0f, 0, 1},
      {"D <= 0, right", 0.5f, 2.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1, 0},
      {"D 1.0", 0.0f, 4.0f, 4.0f, 0.0f, d1, 0.0f, 0, 0},
      {"D 1.01", 0.0f, 3.99f, 4.0f, 0.0f, 0, 0, 0, 0},
      {"D 2.5", 0.5f, 2.0f, 4.0f, 0.0f, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PushFixture f(c.recordRadius, 1.0f);
    f.record.Speed[1] = c.vy;
    // The look-ahead point is P + 2V: the obstacle lies at the distance from it.
    f.area.m_GroundObstacles.Add({-c.distance, 2.0f * c.vy}, c.obstacleRadius);
    const Vec2 push = f.area.ObstaclePush(f.record);
    EXPECT_FLOAT_EQ(push.x, c.px) << c.name;
    EXPECT_FLOAT_EQ(push.y, c.py) << c.name;
    EXPECT_EQ(f.record.NumRightEvade, c.right) << c.name;
    EXPECT_EQ(f.record.NumLeftEvade, c.left) << c.name;
  }
  // C exactly at 0.1 or above pushes.
  PushFixture f(0.5f, 1.0f);
  f.area.m_GroundObstacles.Add({-1.0f, 0.0f}, 1.1f);
  EXPECT_NE(f.area.ObstaclePush(f.record).x, 0.0f);
}

TEST(WorldAreaPushTest, AirUnitsUseTheAirListAndOtherMapsGiveNothing) {
  PushFixture f(0.5f, 1.0f);
  f.area.m_GroundObstacles.Add({-1.0f, 0.0f}, 2.0f);
  f.entity.ucLayer = 1;
  EXPECT_EQ(f.area.ObstaclePush(f.record).x, 0.0f);
  f.area.m_AirObstacles.Add({-1.0f, 0.0f}, 2.0f);
  EXPECT_EQ(f.area.ObstaclePush(f.record).x, 1.0f);
  f.entity.ucLayer = 2;
  EXPECT_EQ(f.area.ObstaclePush(f.record).x, 0.0f);
  auto map = MakeMap(4, 4);
  CWorldArea elsewhere(kAreaTypeMap, map.get(), nullptr, -4.0f, -4.0f, kAreaHalfSize);
  f.entity.ucLayer = 1;
  f.record.pOwnerArea = &elsewhere;
  EXPECT_EQ(f.area.ObstaclePush(f.record).x, 0.0f);
}

TEST(WorldAreaPushTest, PortalObstaclesSetTheNextArea) {
  CWorldArea bridge(kAreaTypeBridge, nullptr, nullptr, -4.0f, -4.0f, kAreaHalfSize);
  CWorldArea ground(kAreaTypeMap, nullptr, nullptr, -4.0f, -4.0f, kAreaHalfSize);
  struct Case {
    const char* name;
    BYTE ownType;
    BYTE portalType;
    float entityHeight;
    bool next;    // the next area becomes the portal's
    bool pushed;  // pushes like an ordinary obstacle
  };
  const Case cases[] = {
      {"ground onto a bridge", kAreaTypeMap, kAreaTypeBridge, 0.0f, true, false},
      {"ground onto a bridge too high", kAreaTypeMap, kAreaTypeBridge, 1.0f, false, true},
      {"bridge to another bridge", kAreaTypeBridge, kAreaTypeBridge, 0.0f, false, false},
      {"bridge down to the ground", kAreaTypeBridge, kAreaTypeMap, 0.0f, true, false},
      {"ground to the ground", kAreaTypeMap, kAreaTypeMap, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    CWorldArea own(c.ownType, nullptr, nullptr, -4.0f, -4.0f, kAreaHalfSize);
    PushFixture f(0.5f, 1.0f);
    f.record.pOwnerArea = &own;
    f.entity.fpCenterPos.z = c.entityHeight;
    CWorldArea* portal = c.portalType == kAreaTypeBridge ? &bridge : &ground;
    own.m_GroundObstacles.Add({-1.0f, 0.0f}, kAreaPortalRadius + 1.0f)->pPortal = portal;
    const Vec2 push = own.ObstaclePush(f.record);
    EXPECT_EQ(f.record.pNextArea, c.next ? portal : nullptr) << c.name;
    EXPECT_EQ(push.x != 0.0f, c.pushed) << c.name;
  }
}

TEST(WorldAreaSteeringTest, GroundAndAirSpeedClamps) {
  struct Case {
    BYTE layer;
    float speed;  // share of the limit 1.0, along x
    float out;    // -1: raised to the limit
  };
  const Case cases[] = {
      {0, 0.5f, 0.5f}, {0, 0.3f, 0.0f}, {0, 0.7f, -1.0f}, {0, 1.5f, -1.0f},
      {1, 0.009f, 0.0f}, {1, 0.02f, 0.02f}, {1, 0.3f, 0.3f}, {1, 1.5f, -1.0f},
  };
  for (const Case& c : cases) {
    PushFixture f(0.5f, 1.0f);
    f.entity.ucLayer = c.layer;
    f.record.Speed[0] = c.speed;
    const Vec2 out = f.area.ComputeSteering(f.record);
    if (c.out < 0.0f) {
      // Scaled by the rough root: about the limit.
      EXPECT_NEAR(out.x, 1.0f, 0.07f) << int{c.layer} << " " << c.speed;
      EXPECT_GT(out.x, 0.9f);
    } else {
      EXPECT_EQ(out.x, c.out) << int{c.layer} << " " << c.speed;
    }
    EXPECT_EQ(out.y, 0.0f);
  }
}

TEST(WorldAreaSteeringTest, PressedOnBothSidesStopsUnlessPassiveMoving) {
  const BYTE states[] = {eAction, eMovingBack, ePassiveMoving};
  for (BYTE state : states) {
    PushFixture f(0.5f, 1.0f);
    f.record.ucState = state;
    f.record.Speed[0] = 0.5f;
    f.record.NumRightEvade = 1;
    f.record.NumLeftEvade = 2;
    const Vec2 out = f.area.ComputeSteering(f.record);
    EXPECT_EQ(out.x, state == ePassiveMoving ? 0.5f : 0.0f) << int{state};
  }
  // One side only keeps the velocity.
  PushFixture f(0.5f, 1.0f);
  f.record.Speed[0] = 0.5f;
  f.record.NumRightEvade = 3;
  EXPECT_EQ(f.area.ComputeSteering(f.record).x, 0.5f);
}

TEST(WorldAreaSteeringTest, TheObstaclePushOfTheNeighboursIsAddedAndStored) {
  auto map = MakeMap(16, 16);
  CWorldAreaSet set;
  set.BuildAreas(nullptr, map.get(), kAreaTypeMap);
  CWorldArea* area = set.FindArea(map.get(), {20.0f, 20.0f});
  CWorldArea* left = set.FindArea(map.get(), {12.0f, 20.0f});
  // An obstacle just over the left edge, touching the record's quarter.
  left->m_GroundObstacles.Add({15.0f, 18.0f}, 2.0f);
  SEntity entity;
  entity.Clear();
  AreaEntity record;
  record.pOwner = &entity;
  record.Radius = 0.5f;
  record.fSpeedLimit = 1.0f;
  record.ucState = eAction;
  record.pOwnerArea = area;
  record.Position[0] = 16.0f;
  record.Position[1] = 18.0f;
  const Vec2 out = area->ComputeSteering(record);
  EXPECT_GT(record.afSteeringB[0], 0.0f);
  EXPECT_EQ(record.afSteeringA[0], 0.0f);
  EXPECT_GT(out.x, 0.0f);
  EXPECT_EQ(record.NumLeftEvade, 1);
}

// The bridge: a map of 4 x 4 terrain cells (8 x 8 walk cells) carried by an
// entity at (8, 8) over the ground.
TEST(WorldAreaPortalTest, ABridgeWalkGridGivesPortalsBothWays) {
  auto ground = MakeMap(16, 16);
  auto bridgeMap = MakeMap(4, 4);
  CWorldAreaSet set;
  set.BuildAreas(nullptr, ground.get(), kAreaTypeMap);
  SEntity bridgeEntity;
  bridgeEntity.Clear();
  bridgeEntity.fpPos = {8.0f, 8.0f, 0.0f};
  // 8 x 8 walk cells: the outer ring, a ramp at x 2 on row 4, open inside.
  BYTE walk[8 * 8] = {};
  walk[4 * 8 + 2] = kWalkRamp;
  // Under the bridge's open interior: a ground obstacle that will lead onto it.
  CWorldArea* under = set.FindArea(ground.get(), {13.5f, 13.5f});
  under->m_GroundObstacles.Add({13.5f, 13.5f}, 1.5f);
  set.BuildAreas(&bridgeEntity, bridgeMap.get(), kAreaTypeBridge, ground.get(), walk);
  EXPECT_EQ(set.GetCount(), 25 + 4);
  CWorldArea* bridgeArea = set.FindArea(bridgeMap.get(), {13.5f, 13.5f});
  ASSERT_NE(bridgeArea, nullptr);
  EXPECT_EQ(bridgeArea->GetType(), kAreaTypeBridge);
  // The obstacle under the bridge leads into the bridge area.
  bool linked = false;
  for (int i = 0; i < under->m_GroundObstacles.GetCount(); ++i) {
    const CAreaObstacle* o = under->m_GroundObstacles.GetAt(i);
    if (o->x == 13.5f && o->y == 13.5f && o->radius == 1.5f) linked = o->pPortal == bridgeArea;
  }
  EXPECT_TRUE(linked);
  // The ramp at walk cell (2, 4) = world (10.5, 12.5) leads down from the
  // bridge; the open cell beside it, (3, 4), leads up from the ground.
  CWorldArea* rampArea = set.FindArea(bridgeMap.get(), {10.5f, 12.5f});
  CWorldArea* groundBelowRamp = set.FindArea(ground.get(), {10.5f, 12.5f});
  bool down = false;
  for (int i = 0; i < rampArea->m_GroundObstacles.GetCount(); ++i) {
    const CAreaObstacle* o = rampArea->m_GroundObstacles.GetAt(i);
    if (o->x == 10.5f && o->y == 12.5f) down = o->radius == kAreaPortalRadius && o->pPortal == groundBelowRamp;
  }
  EXPECT_TRUE(down);
  CWorldArea* besideRamp = set.FindArea(ground.get(), {11.5f, 12.5f});
  CWorldArea* bridgeBeside = set.FindArea(bridgeMap.get(), {11.5f, 12.5f});
  bool up = false;
  for (int i = 0; i < besideRamp->m_GroundObstacles.GetCount(); ++i) {
    const CAreaObstacle* o = besideRamp->m_GroundObstacles.GetAt(i);
    if (o->x == 11.5f && o->y == 12.5f) up = o->radius == kAreaPortalRadius && o->pPortal == bridgeBeside;
  }
  EXPECT_TRUE(up);
  // The outer ring: 28 walk cells, one point obstacle each in both lists.
  int ringAir = 0;
  for (int i = 25; i < set.GetCount(); ++i) {
    for (int k = 0; k < set.GetAt(i)->m_AirObstacles.GetCount(); ++k) ++ringAir;
  }
  EXPECT_EQ(ringAir, 28);
  // The bridge areas are linked with the ground areas under their corners.
  EXPECT_TRUE(bridgeArea->IsNeighbour(set.FindArea(ground.get(), {9.0f, 9.0f})));
  EXPECT_TRUE(set.FindArea(ground.get(), {9.0f, 9.0f})->IsNeighbour(bridgeArea));
}

}  // namespace
