// The geometry of AI objects: distances from the distance table in xm
// units with radii taken off (never below 0) or added, the world change's
// third of the size words, the halved world position, and the ring of the
// last ten traced calls.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/objects/tests/AITestSupport.h"
#include "world/math/FastMath.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// A mass object at an xm position with a radius, on a world.
class CAITestMass : public CAIMassObject {
 public:
  CAITestMass(SHORT x, SHORT y, float radius, SWorld* world = nullptr) : m_Pos{x, y, 0}, m_fRadius(radius), m_pWorld(world) {}
  static const char* AIClassName() { return "CAIMassObject"; }
  MapPos* GetMapPos(MapPos* out) const override {
    *out = MapPos();
    out->sp = m_Pos;
    return out;
  }
  CellPos* xmGetPos(CellPos* out) const override {
    *out = m_Pos;
    return out;
  }
  float xmGetRadius() const override { return m_fRadius; }
  SWorld* GetWorldOn() const override { return m_pWorld; }

  CellPos m_Pos;
  float m_fRadius;
  SWorld* m_pWorld;
};

MapPos AIGeometryPos(SHORT x, SHORT y) {
  MapPos pos;
  pos.sp = {x, y, 0};
  return pos;
}

class AIGeometry : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    InitFastMathTables();
    InitDistanceTable();
  }
};

TEST_F(AIGeometry, DistancesFollowTheTableWithTheirRadii) {
  const CAITestMass a(10, 10, 1.5f);
  const CAITestMass b(10, 10, 2.0f);
  const CAITestMass c(16, 18, 2.0f);
  const float table = g_DistanceTable[8 * kDistanceTableSide + 6];  // dx 6, dy 8: 10
  ASSERT_FLOAT_EQ(table, 10.0f);
  const struct {
    const char* name;
    float value;
    float expected;
  } cases[] = {
      // One cell, radii 1.5 and 2: 0, never negative.
      {"edge, one cell", a.xmGetDistFromAnother(b), 0.0f},
      {"centre form, one cell", a.xmGetCenterDistFromAnother(b), 0.0f},
      // Half the table's 10, less both radii.
      {"edge", a.xmGetDistFromAnother(c), 5.0f - 1.5f - 2.0f},
      {"to a position", c.xmGetDistFromPos(AIGeometryPos(10, 10)), 5.0f - 2.0f},
      {"centre form to a position", c.xmGetCenterDistFromPos(AIGeometryPos(10, 10)), 5.0f - 2.0f},
      // The farthest point of radius 2 at its own cell: 2.
      {"farthest at its own cell", b.xmGetFarestDistFromPos(AIGeometryPos(10, 10)), 2.0f},
      {"farthest", c.xmGetFarestDistFromPos(AIGeometryPos(10, 10)), 7.0f},
      {"centres", a.GetCenterDistance(c), 5.0f},
      {"centre to a position", a.GetCenterDistanceFromPos(AIGeometryPos(16, 18)), 5.0f},
      {"cells", xmCellDistance({1, 2, 0}, {7, 10, 0}), 5.0f},
      {"raw cells", CellDistanceRaw({1, 2, 0}, {7, 10, 0}), 10.0f},
  };
  for (const auto& k : cases) EXPECT_FLOAT_EQ(k.value, k.expected) << k.name;
}

TEST_F(AIGeometry, ChangingWorldsAddsTheThirdOfTheSizeWords) {
  CWorldAttribute one(nullptr, 128, 128);
  CWorldAttribute two(nullptr, 64, 64);
  const CAITestMass a(10, 10, 0.0f, one.GetWorldRecord());
  const CAITestMass b(10, 10, 0.0f, two.GetWorldRecord());
  const CAITestMass c(10, 10, 0.0f, one.GetWorldRecord());
  // 128 + 128 = 256, a third in integers: 85.
  EXPECT_FLOAT_EQ(GetWorldChangeDistance(one.GetWorldRecord()), 85.0f);
  EXPECT_FLOAT_EQ(a.xmGetDistFromAnother(b), 85.0f);
  // The world of the first object counts: 64 + 64 = 128, a third 42.
  EXPECT_FLOAT_EQ(b.xmGetDistFromAnother(a), 42.0f);
  // The table's own cell is a tiny root, not an exact 0.
  EXPECT_NEAR(a.xmGetDistFromAnother(c), 0.0f, 1e-6f);
  // A position on no world from an object on one.
  EXPECT_FLOAT_EQ(a.xmGetDistFromPos(AIGeometryPos(10, 10)), 85.0f);
  EXPECT_FLOAT_EQ(GetWorldChangeDistance(nullptr), 0.0f);
}

// A position worked out once gives every object the distance the position
// itself gives, with radii, on the same world or across worlds, and traces
// the call with the position as the direct form does.
TEST_F(AIGeometry, APreparedPositionGivesTheDistancesOfThePosition) {
  CWorldAttribute one(nullptr, 128, 128);
  const CAITestMass objects[] = {{10, 10, 0.0f},
                                 {16, 18, 2.0f},
                                 {40, 3, 1.5f},
                                 {10, 10, 0.0f, one.GetWorldRecord()},
                                 {200, 90, 30.0f, one.GetWorldRecord()}};
  const MapPos positions[] = {AIGeometryPos(10, 10), AIGeometryPos(0, 0), AIGeometryPos(300, 7)};
  for (const MapPos& pos : positions) {
    const SAIMassTarget target(pos);
    for (const CAITestMass& object : objects) {
      const float direct = object.xmGetDistFromPos(pos);
      const DWORD directSeq = g_AIMassCallRing.aRecords[g_AIMassCallRing.dwIndex].dwSeq;
      const float prepared = object.xmGetDistFromPos(target);
      const SAIMassCallRecord& record = g_AIMassCallRing.aRecords[g_AIMassCallRing.dwIndex];
      EXPECT_EQ(std::memcmp(&direct, &prepared, sizeof direct), 0) << pos.sp.x << " " << object.m_Pos.x;
      EXPECT_EQ(record.dwSeq, directSeq + 1);
      EXPECT_STREQ(record.pszName, "AIMass_xmGetDistFromPos");
      EXPECT_EQ(record.apArgs[1], &pos);
    }
  }
}

// A place taken once gives the distances its object gives, to positions
// and from other objects, on the same world and across worlds (the asking
// object's world counts), radii taken off and never below 0; a place taken
// before its object moved keeps the old place.
TEST_F(AIGeometry, APlaceTakenOnceGivesItsObjectsDistances) {
  CWorldAttribute one(nullptr, 128, 128);
  CWorldAttribute two(nullptr, 64, 64);
  CAITestMass objects[] = {{10, 10, 0.0f},
                           {16, 18, 2.0f},
                           {40, 3, 1.5f},
                           {10, 10, 0.0f, one.GetWorldRecord()},
                           {12, 11, 9.0f, two.GetWorldRecord()},
                           {200, 90, 30.0f, one.GetWorldRecord()}};
  const MapPos positions[] = {AIGeometryPos(10, 10), AIGeometryPos(0, 0), AIGeometryPos(300, 7)};
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const CAITestMass& object : objects) {
    const SAIMassPlace place(object);
    for (const MapPos& pos : positions) {
      const SAIMassTarget target(pos);
      EXPECT_TRUE(same(place.xmGetDistFromPos(target), object.xmGetDistFromPos(pos)))
          << object.m_Pos.x << " " << pos.sp.x;
      EXPECT_STREQ(g_AIMassCallRing.aRecords[g_AIMassCallRing.dwIndex].pszName, "AIMass_xmGetDistFromPos");
    }
    for (const CAITestMass& other : objects) {
      const float direct = other.xmGetDistFromAnother(object);
      const float placed = other.xmGetDistFromPlace(place, other.GetWorldOn());
      EXPECT_TRUE(same(placed, direct)) << other.m_Pos.x << " from " << object.m_Pos.x;
      const SAIMassCallRecord& record = g_AIMassCallRing.aRecords[g_AIMassCallRing.dwIndex];
      EXPECT_STREQ(record.pszName, "AIMass_xmGetDistFromAnother");
      EXPECT_EQ(record.apArgs[1], &object);
      // Both places taken: the same bits and the same record.
      const SAIMassPlace from(other);
      EXPECT_TRUE(same(from.xmGetDistFromPlace(place), direct)) << other.m_Pos.x << " from " << object.m_Pos.x;
      const SAIMassCallRecord& both = g_AIMassCallRing.aRecords[g_AIMassCallRing.dwIndex];
      EXPECT_STREQ(both.pszName, "AIMass_xmGetDistFromAnother");
      EXPECT_EQ(both.apArgs[0], &other);
      EXPECT_EQ(both.apArgs[1], &object);
    }
  }
  // Taken, then moved: the place is where the object was.
  CAITestMass& moving = objects[1];
  const SAIMassPlace before(moving);
  const float then = moving.xmGetDistFromPos(AIGeometryPos(10, 10));
  moving.m_Pos = {60, 18, 0};
  EXPECT_TRUE(same(before.xmGetDistFromPos(SAIMassTarget(AIGeometryPos(10, 10))), then));
  EXPECT_FALSE(same(SAIMassPlace(moving).xmGetDistFromPos(SAIMassTarget(AIGeometryPos(10, 10))), then));
}

TEST_F(AIGeometry, TheWorldPositionHalvesTowardZero) {
  const struct {
    SHORT x, y;
    SHORT hx, hy;
  } cases[] = {{-3, 5, -1, 2}, {4, -4, 2, -2}, {1, -1, 0, 0}, {0, 7, 0, 3}};
  for (const auto& k : cases) {
    CAITestMass mass(k.x, k.y, 1.0f);
    mass.m_Pos.level = 9;
    CellPos out;
    mass.spGetPos_World(&out);
    EXPECT_EQ(out.x, k.hx) << k.x;
    EXPECT_EQ(out.y, k.hy) << k.y;
    EXPECT_EQ(out.level, 9);
  }
}

TEST_F(AIGeometry, TheEleventhTracedCallTakesTheFirstsRecord) {
  const CAITestMass mass(1, 1, 1.0f);
  CellPos out;
  mass.spGetPos_World(&out);
  const DWORD firstIndex = g_AIMassCallRing.dwIndex;
  const DWORD firstSeq = g_AIMassCallRing.aRecords[firstIndex].dwSeq;
  EXPECT_STREQ(g_AIMassCallRing.aRecords[firstIndex].pszName, "AIMass_spGetPos_World");
  EXPECT_EQ(g_AIMassCallRing.aRecords[firstIndex].apArgs[0], &mass);
  for (int i = 0; i < 9; ++i) mass.spGetPos_World(&out);
  // Ten calls fill the ten records; the eleventh overwrites the first's.
  EXPECT_EQ(g_AIMassCallRing.aRecords[firstIndex].dwSeq, firstSeq);
  const CAITestMass other(2, 2, 1.0f);
  (void)mass.xmGetDistFromAnother(other);
  // The distance traces itself (the test objects answer their worlds
  // without a trace).
  const SAIMassCallRecord& overwritten = g_AIMassCallRing.aRecords[firstIndex];
  EXPECT_EQ(overwritten.dwSeq, firstSeq + 10);
  EXPECT_STREQ(overwritten.pszName, "AIMass_xmGetDistFromAnother");
  EXPECT_EQ(overwritten.dwArgs, 2u);
  EXPECT_EQ(overwritten.apArgs[1], &other);
  EXPECT_EQ(g_dwAIMassCallSeq, firstSeq + 10);
  // The sequence keeps growing across the wrap.
  EXPECT_GT(g_AIMassCallRing.aRecords[(firstIndex + 9) % 10].dwSeq, firstSeq);
}

TEST_F(AIGeometry, TheLandIsNoneUntilTheMapPartComes) {
  const CAITestMass mass(1, 1, 1.0f);
  EXPECT_EQ(mass.GetLandId(nullptr), 0u);
  EXPECT_STREQ(g_AIMassCallRing.aRecords[g_AIMassCallRing.dwIndex].pszName, "AIMass_GetLandId");
}

}  // namespace
