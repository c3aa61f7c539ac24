/*
 * Pins the numbers the table-driven vector helpers and the map position list must return, some
 * down to exact table entries or exact floats. The fixture fills the lookup tables before a test
 * body runs, and the tests then compare direct calls with hand-worked values. One test swaps the
 * global synced random source for a local generator and ends by setting it to null. The list tests
 * keep a FakeWorld alive while they pick nearest entries and change a list in the middle of a
 * walk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world/math/MapPosList.h"
#include "world/math/Vectors.h"
#include "world/tests/FakeWorld.h"

namespace {

// SetUp runs before each test, so no test depends on another having filled the tables first;
// EnsureFastMathTables has to bear repeated calls.
class VectorsTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureFastMathTables(); }
};

// {3, 0, 4} has length 5, so a target of 10 doubles it to {6, 0, 8}. A zero vector has no
// direction and must come back as zero, not as a division by its length.
TEST_F(VectorsTest, Vec3SetLengthScalesAndKeepsZero) {
  struct SCase {
    Vec3 v;
    float length;
    Vec3 expected;
  };
  const SCase cases[] = {
      {{3.0f, 0.0f, 4.0f}, 10.0f, {6.0f, 0.0f, 8.0f}},
      {{0.0f, -2.0f, 0.0f}, 1.0f, {0.0f, -1.0f, 0.0f}},
      {{1.0f, 1.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, 10.0f, {0.0f, 0.0f, 0.0f}},
  };
  for (const SCase& c : cases) {
    Vec3 v = c.v;
    Vec3SetLength(&v, c.length);
    // The table's square root is exact to about 15 mantissa bits.
    EXPECT_NEAR(v.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-3f);
  }
  Vec3 zero{0.0f, 0.0f, 0.0f};
  Vec3SetLength(&zero, 10.0f);
  EXPECT_TRUE(zero.Equals(Vec3{0.0f, 0.0f, 0.0f}));
}

// The result is the signed short turn from a to b: 170 to -170 is -340 raw and wraps to 20. A half
// turn gives -180 in both directions, which fixes the open end of the range.
TEST_F(VectorsTest, AngleDelta) {
  struct Case {
    float a, b, expected;
  };
  const Case cases[] = {{170, -170, 20}, {-170, 170, -20}, {0, 180, -180}, {180, 0, -180}, {10, 30, 20}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(AngleDelta(c.a, c.b), c.expected) << c.a << " -> " << c.b;
}

// Angles start at +y and grow toward +x, so right is about 90 and left about -90. The table index
// follows y of the unit vector: y = 0 lands on 8192, y = 1 on 16383.
TEST_F(VectorsTest, Vec2AngleEndsAndMiddle) {
  const Vec2 up{0, 1}, down{0, -1}, right{1, 0}, left{-1, 0};
  // The last arc-table entry: about 0.007, not 0.
  EXPECT_EQ(Vec2Angle(&up), g_ArcTable[16383]);
  EXPECT_NEAR(Vec2Angle(&up), 0.0f, 0.01f);
  EXPECT_EQ(Vec2Angle(&down), 180.0f);
  EXPECT_EQ(Vec2Angle(&right), g_ArcTable[8192]);
  EXPECT_NEAR(Vec2Angle(&right), 90.0f, 0.01f);
  EXPECT_EQ(Vec2Angle(&left), -g_ArcTable[8192]);
  const Vec2 diagonal{3, 3};
  // FastLength yields the heading in spite of its name: {3, 3} is about 4.24 long, yet the result
  // is about 45.
  EXPECT_NEAR(diagonal.FastLength(), 45.0f, 0.05f);
  const Vec2 zero{0, 0};
  EXPECT_NEAR(Vec2Angle(&zero), 90.0f, 0.01f);
}

TEST_F(VectorsTest, FromAngleAndTrigLookups) {
  const Vec3 east = Vec3::FromAngle(90);
  EXPECT_NEAR(east.x, 1.0f, 1e-6f);
  EXPECT_NEAR(east.y, 0.0f, 1e-6f);
  const Vec3 north = Vec3::FromAngle(0);
  EXPECT_NEAR(north.x, 0.0f, 1e-6f);
  EXPECT_EQ(north.y, 1.0f);
  const Vec3 south = Vec3::FromAngle(180);
  EXPECT_EQ(south.y, -1.0f);
  // Outside -180..180 the index wraps instead of leaving the table.
  const Vec3 wrapped = Vec3::FromAngle(450);
  EXPECT_NEAR(wrapped.x, 1.0f, 1e-6f);
  EXPECT_EQ(SinDeg(450), SinDeg(90));
  EXPECT_EQ(SinDeg(90), 1.0f);
  EXPECT_EQ(CosDeg(-360), 1.0f);
  EXPECT_EQ(SinDeg(-90), -1.0f);
}

// Both new components must come from the old pair. If x were overwritten first, {1, 0} turned by
// 90 would end with y = 0 instead of 1.
TEST_F(VectorsTest, RotateUsesOldComponents) {
  Vec2 v{1, 0};
  v.Rotate(90);
  EXPECT_NEAR(v.x, 0.0f, 1e-6f);
  EXPECT_NEAR(v.y, 1.0f, 1e-6f);
  Vec2 w{2, 1};
  w.Rotate(180);
  EXPECT_NEAR(w.x, -2.0f, 1e-5f);
  EXPECT_NEAR(w.y, -1.0f, 1e-5f);
}

// The quadrant equals octant / 2 in each row. A zero coordinate counts as the negative side, so
// {0, 1} is in quadrant 1 and {0, 0} in quadrant 2.
TEST_F(VectorsTest, QuadrantsAndOctants) {
  struct Case {
    float x, y;
    int quadrant, octant;
  };
  const Case cases[] = {
      {1, 1, 0, 1},  {2, 1, 0, 0},   {-1, 2, 1, 2},  {-2, 1, 1, 3}, {-2, -1, 2, 4},
      {-1, -2, 2, 5}, {1, -2, 3, 6}, {2, -1, 3, 7},  {0, 0, 2, 5},  {0, 1, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vec2Quadrant({c.x, c.y}), c.quadrant) << c.x << "," << c.y;
    EXPECT_EQ(Vec2Octant({c.x, c.y}), c.octant) << c.x << "," << c.y;
  }
}

TEST_F(VectorsTest, ProjectionRejectionAndReflection) {
  // The dot product 6 over the squared length 4 gives 1.5, and 1.5 × {2, 0} = {3, 0}; the
  // rejection is the remaining {0, 4}.
  const Vec2 u{3, 4};
  const Vec2 v{2, 0};
  const Vec2 along = u.ProjectOnto(v);
  const Vec2 across = u.RejectFrom(v);
  EXPECT_FLOAT_EQ(along.x, 3.0f);
  EXPECT_FLOAT_EQ(along.y, 0.0f);
  EXPECT_FLOAT_EQ(along.x + across.x, u.x);
  EXPECT_FLOAT_EQ(along.y + across.y, u.y);
  // Bounce off a floor whose normal points up: y flips.
  const Vec2 normal{0, 2};
  // The normal has length 2, so Reflect must divide by its squared length: 2 × -2 / 4 = -1, and
  // {1, -1} + {0, 2} = {1, 1}.
  const Vec2 bounced = normal.Reflect({1, -1});
  EXPECT_FLOAT_EQ(bounced.x, 1.0f);
  EXPECT_FLOAT_EQ(bounced.y, 1.0f);
}

TEST_F(VectorsTest, LengthsAndDistances) {
  EXPECT_EQ(Vec3Length({3, 4, 0}), 5.0f);
  EXPECT_EQ(Vec2Distance(Vec3{1, 1, 100}, Vec2{4, 5}), 5.0f);
  // Exponent halving only: 25 = 1.5625 × 2^4 gives 1.28125 × 2^2.
  EXPECT_EQ((Vec2{3, 4}.CrudeLength()), 5.125f);
  EXPECT_EQ((Vec2{0, 4}.CrudeLength()), 4.0f);
  Vec2 n{0, 5};
  Vec2Normalize(&n);
  EXPECT_EQ(n.y, 1.0f);
  EXPECT_TRUE((Vec2{2, 2}.EqualsScalar(2)));
  EXPECT_FALSE((Vec2{2, 3}.EqualsScalar(2)));
}

// The state wraps at 32 bits and the scale is 1 / 2^32. Instances start from the same state, so
// equal numbers of draws leave them in step.
class CountingRand : public ISyncRandSource {
 public:
  DWORD Next() override { return state = state * 1664525u + 1013904223u; }
  float GetScale() const override { return 1.0f / 4294967296.0f; }
  DWORD state = 1;
};

// The three ranges don't overlap, so a changed draw order shows up as a wrong value.
TEST_F(VectorsTest, SyncedRandomDrawsXThenZThenY) {
  CountingRand reference;
  CountingRand source;
  g_pSyncRand = &source;
  const Vec3 v = Vec3SyncedRandomBox(0, 1, 10, 11, 20, 21);
  const float x = SyncRandomRange(&reference, 0, 1);
  const float z = SyncRandomRange(&reference, 10, 11);
  const float y = SyncRandomRange(&reference, 20, 21);
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.z, z);
  EXPECT_EQ(v.y, y);
  // A second call continues the sequence; a second peer with the same start
  // produces the same vectors.
  const Vec3 second = Vec3SyncedRandom(-5, 5);
  CountingRand peer;
  g_pSyncRand = &peer;
  // The peer must spend the same three draws first, or its next vector would differ.
  Vec3SyncedRandomBox(0, 1, 10, 11, 20, 21);
  EXPECT_TRUE(Vec3SyncedRandom(-5, 5).Equals(second));
  EXPECT_FALSE(second.Equals(v));
  g_pSyncRand = nullptr;
  EXPECT_TRUE(Vec3SyncedRandom(3, 7).Equals({3, 3, 3}));
}

TEST_F(VectorsTest, Amount4) {
  Amount4 have{{5, 5, 5, 5}};
  EXPECT_FALSE(have.Covers({{5, 0, 0, 6}}));
  EXPECT_TRUE(have.Covers({{5, 5, 5, 5}}));
  have.Subtract({{1, 2, 3, 4}});
  Amount4 copy{};
  copy.Copy(have);
  EXPECT_EQ(copy.v[0], 4.0f);
  EXPECT_EQ(copy.v[3], 1.0f);
}

TEST(MapPosListTest, TakeNearestPrefersHeadOnTies) {
  FakeWorld world;
  SWorld w{};
  FakeEntity& map = world.AddMap(1, &w, 64, 64);
  map.pos = {100, 0, 0};
  CMapPosList list;
  MapPos a, b, c;
  a.FromCell(map.id, 1, 1);
  a.fp = {10, 0, 0};
  b.FromCell(map.id, 2, 2);
  b.fp = {-10, 0, 0};
  c.FromCell(map.id, 3, 3);
  c.fp = {50, 0, 0};
  list.Add(a);
  list.Add(b);
  list.Add(c);
  // World positions: 110, 90, 150. The point 100 is 10 from both a and b.
  MapPos nearest = list.TakeNearest({100, 0, 0}, true);
  EXPECT_TRUE(nearest.Equals(a));
  EXPECT_EQ(list.GetCount(), 2);
  // With false the entry stays in the list, so the count is still 2 and c can be removed once
  // afterwards.
  nearest = list.TakeNearest({160, 0, 0}, false);
  EXPECT_TRUE(nearest.Equals(c));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Remove(c));
  EXPECT_FALSE(list.Remove(c));
  EXPECT_EQ(list.GetCount(), 1);
  list.RemoveAll();
  EXPECT_EQ(list.TakeNearest({0, 0, 0}, true).eidMap.uqId, 0u);
}

TEST(MapPosListTest, IterationPastTheEndContinuesWithAddedItem) {
  FakeWorld world;
  CMapPosList list;
  MapPos a, b;
  a.sp = {1, 0, 0};
  b.sp = {2, 0, 0};
  list.Add(a);
  list.StartIteration();
  ASSERT_NE(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  list.Add(b);
  const MapPos* next = list.Next();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->sp.x, 2);
}

// Removing the pending item must move the walk on to p[2], not leave it pointing at a deleted
// entry.
TEST(MapPosListTest, IterationSurvivesDeletesAndAddsInTheMiddle) {
  FakeWorld world;
  CMapPosList list;
  MapPos p[4];
  for (SHORT i = 0; i < 4; ++i) p[i].sp = {i, 0, 0};
  list.Add(p[0]);
  list.Add(p[1]);
  list.Add(p[2]);
  list.StartIteration();
  ASSERT_EQ(list.Next()->sp.x, 0);
  EXPECT_TRUE(list.Remove(p[1]));  // the item the walk would give next
  list.Add(p[3]);                  // not past the end: the walk goes on as it was
  std::vector<SHORT> rest;
  while (const MapPos* next = list.Next()) rest.push_back(next->sp.x);
  EXPECT_EQ(rest, (std::vector<SHORT>{2, 3}));
  EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace
