/*
 * Pins down the numeric results of the distance, angle, ray and rounding helpers and of the
 * intrusive list. The distance tests put fake entities into a fake world table, give them
 * footprint records or a shell size, and compare against values worked out by hand. Most
 * comparisons are exact, so the inputs are chosen to give round results; the angles alone get a
 * tolerance.
 */
#include <gtest/gtest.h>

#include "world/shapes/EntityDistance.h"
#include "world/tests/FakeWorld.h"

namespace {

class EntityDistanceTest : public ::testing::Test {
 protected:
  FakeWorld table;
  SWorld world{};
  SWorld otherWorld{};

  // Places an entity in the fixture's main world unless another is given. Tests keep the returned
  // reference and write through it after adding a second entity, so the table must not move
  // earlier records.
  FakeEntity& Unit(WORD slot, Vec3 pos, SWorld* in = nullptr) {
    FakeEntity& e = table.Add(slot);
    e.pos = pos;
    e.world = in ? in : &world;
    return e;
  }
  SEntity* E(WORD slot) { return table.Entity(slot); }
};

TEST_F(EntityDistanceTest, Sizes) {
  Unit(1, {0, 0, 0});
  EXPECT_EQ(GetEntitySize(E(1)), 1.0f);
  // Without a record the half size is 1 as well, not 0.5.
  EXPECT_EQ(GetEntityHalfSize(E(1)), 1.0f);
  FakeEntity& boxed = Unit(2, {0, 0, 0});
  boxed.box = SFootprintRecord{0, 0, 6};
  EXPECT_EQ(GetEntitySize(E(2)), 6.0f);
  EXPECT_EQ(GetEntityHalfSize(E(2)), 3.0f);
  boxed.round = SFootprintRecord{0, 0, 4};
  EXPECT_EQ(GetEntitySize(E(2)), 4.0f);  // the round record comes first
  EXPECT_EQ(GetEntityHalfSize(E(2)), 2.0f);
}

TEST_F(EntityDistanceTest, DifferentWorlds) {
  Unit(1, {0, 0, 0});
  Unit(2, {1, 0, 0}, &otherWorld);
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), true), 9999999.0f);
  // Both positions are the same here, so the large value can only come from the differing worlds.
  EXPECT_EQ(EntityPairDistanceAt(E(1), {0, 0, 0}, E(2), {0, 0, 0}), 9999999.0f);
  Complexid target;
  target.AssignEntityId(table.slots[2].id);
  EXPECT_EQ(DistanceToComplexid(E(1), target, true), 9999.0f);
  // An empty target gives 0, while a target in another world gives 9999, a smaller marker than the
  // one between two entities.
  EXPECT_EQ(DistanceToComplexid(E(1), Complexid(), true), 0.0f);
}

TEST_F(EntityDistanceTest, OutlineBetweenFootprintRecords) {
  FakeEntity& a = Unit(1, {0, 0, 0});
  FakeEntity& b = Unit(2, {10, 0, 0});
  a.box = SFootprintRecord{0, 0, 2};
  b.box = SFootprintRecord{10, 0, 3};
  // The centres are 10 apart and the record sizes 2 and 3 come off in full: 10 - 2 - 3 = 5. The
  // half variant returns 2.5.
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), false), 5.0f);
  EXPECT_EQ(EntityOutlineDistanceHalf(E(1), E(2), false), 2.5f);
  b.box.reset();
  b.round = SFootprintRecord{0, 4, 1};
  // A box and B round: the crude length between the two records.
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), false), 4.0f - 2.0f - 1.0f);
  b.round = SFootprintRecord{0, 0, 50};
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), false), 0.0f);  // this branch always clamps
}

TEST_F(EntityDistanceTest, OutlineToSquareBase) {
  FakeEntity& a = Unit(1, {0, 1, 0});
  FakeEntity& b = Unit(2, {10, 0, 0});
  b.shellSizeX = 4;
  // B's square spans 8..12 in x and -2..2 in y; A's y lies within it.
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), true), 8.0f);
  // The nearest edge of the square is 8 away and A's record takes off 3. Before, with no record,
  // nothing was taken off.
  a.box = SFootprintRecord{0, 0, 3};
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), true), 5.0f);
  // Inside B's square: negative without clamping.
  a.pos = {9, 0, 0};
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), false), -3.0f);
  EXPECT_EQ(EntityOutlineDistance(E(1), E(2), true), 0.0f);
}

TEST_F(EntityDistanceTest, PairAndPointDistances) {
  FakeEntity& a = Unit(1, {0, 0, 0});
  Unit(2, {0, 0, 0});
  a.round = SFootprintRecord{0, 0, 2};
  EXPECT_EQ(EntityPairDistanceAt(E(1), {0, 0, 0}, E(2), {0, 10, 0}), 4.0f);
  EXPECT_EQ(EntityPairDistanceAt(E(1), {0, 0, 0}, E(2), {0, 1, 0}), 0.0f);
  // The point is 5 away; with size 2 the result equals (5 - 2) / 2 = 1.5, and with the default
  // size (5 - 1) / 2 = 2.
  EXPECT_EQ(EntityDistanceToPoint(E(1), 3, 4), 1.5f);
  EXPECT_EQ(EntityDistanceToPoint(E(2), 3, 4), 2.0f);  // no record: size 1
}

TEST_F(EntityDistanceTest, DistanceToTargets) {
  FakeEntity& map = table.AddMap(5, &world, 64, 64);
  // The map and the entity share position (100, 0, 0), so a position on the map measures from the
  // entity as if from zero: (6, 8) is 10 away.
  map.pos = {100, 0, 0};
  FakeEntity& me = Unit(1, {100, 0, 0});
  me.speed = 1.0f;
  Unit(2, {103, 4, 0});
  Complexid entity;
  entity.AssignEntityId(table.slots[2].id);
  // The move speed of 1 is not taken off for an entity target, unlike for a place.
  EXPECT_EQ(DistanceToComplexid(E(1), entity, false), 5.0f);
  MapPos pos;
  pos.FromCell(map.id, 0, 0);
  // Replaces the float position that FromCell set, so the distance comes from (6, 8).
  pos.fp = {6, 8, 0};
  Complexid place;
  place.AssignMapPos(pos);
  EXPECT_EQ(DistanceToComplexid(E(1), place, false), 9.0f);  // 10 minus the move speed
  me.world = &otherWorld;
  EXPECT_EQ(DistanceToComplexid(E(1), place, false), 9999.0f);
}

TEST_F(EntityDistanceTest, LineHelpers) {
  // The last argument has length 2, yet the expected distance is a plain 3, so its length must not
  // scale the result.
  EXPECT_EQ(DistancePointToLine2D({0, 0, 0}, {3, 5, 0}, {0, 2, 0}), 3.0f);
  EXPECT_EQ(LineSide2D({0, 5, 0}, {0, 0, 0}, {0, 1, 0}), -1.0f);  // on the line
  EXPECT_EQ(LineSide2D({-1, 5, 0}, {0, 0, 0}, {0, 1, 0}), 1.0f);
  EXPECT_EQ(LineSide2D({1, 5, 0}, {0, 0, 0}, {0, 1, 0}), -1.0f);
  // Turning from +y to +x is positive, from +y to -x negative.
  EXPECT_NEAR(TurnAngle({0, 1, 0}, {0, 0, 0}, {1, 0, 0}), 90.0f, 0.02f);
  EXPECT_NEAR(TurnAngle({0, 1, 0}, {0, 0, 0}, {-1, 0, 0}), -90.0f, 0.02f);
  // About 170 - (-170) = 340 wraps to -20 before the negation.
  EXPECT_NEAR(TurnAngle({1, -5.67f, 0}, {0, 0, 0}, {-1, -5.67f, 0}), 20.0f, 0.2f);
}

TEST_F(EntityDistanceTest, RayCircle) {
  Vec3 hit;
  // The circle is flat and the height follows the ray: x = 8 is reached at t = 8, so z = 1 + 8 *
  // 0.5 = 5.
  ASSERT_TRUE(RayCircleIntersect(&hit, {10, 0, 0}, 2, {0, 0, 1}, {1, 0, 0.5f}));
  EXPECT_EQ(hit.x, 8.0f);
  EXPECT_EQ(hit.z, 5.0f);
  ASSERT_TRUE(RayCircleIntersect(&hit, {0, 0, 0}, 2, {0, 0, 0}, {1, 0, 0}));  // from inside
  EXPECT_EQ(hit.x, 2.0f);
  EXPECT_FALSE(RayCircleIntersect(&hit, {10, 5, 0}, 2, {0, 0, 0}, {1, 0, 0}));
  EXPECT_FALSE(RayCircleIntersect(&hit, {-10, 0, 0}, 2, {0, 0, 0}, {1, 0, 0}));  // behind

  ASSERT_TRUE(RayCircleIntersectStable(&hit, {10, 0, 0}, 2, {0, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(hit.x, 8.0f);
  // A ray without direction counts as a hit at its own origin, even though that origin lies
  // outside the circle.
  ASSERT_TRUE(RayCircleIntersectStable(&hit, {10, 0, 0}, 2, {3, 4, 5}, {0, 0, 0}));
  EXPECT_TRUE(hit.Equals({3, 4, 5}));
  EXPECT_FALSE(RayCircleIntersectStable(&hit, {10, 5, 0}, 2, {0, 0, 0}, {1, 0, 0}));
}

TEST_F(EntityDistanceTest, CeilAndHalving) {
  struct Case {
    float in, out;
  };
  // Negative values round towards zero, and 1e10, beyond the range of a 32-bit integer, must come
  // back unchanged.
  for (const Case c : {Case{1.2f, 2.0f}, Case{-1.2f, -1.0f}, Case{3.0f, 3.0f}, Case{0.0f, 0.0f}, Case{1e10f, 1e10f}}) {
    EXPECT_EQ(CeilFloat(c.in), c.out) << c.in;
  }
  CellPos c{-3, 5, 2};
  c.Halve();
  // Halving a cell truncates: -3 gives -1, where an arithmetic shift would give -2.
  EXPECT_EQ(c.x, -1);
  EXPECT_EQ(c.y, 2);
  const Vec3 h = Vec3{4, 6, 8}.HalvedXY();
  // HalvedXY leaves z alone.
  EXPECT_TRUE(h.Equals({2, 3, 8}));
  Vec2 v{3, 5};
  v.Halve();
  EXPECT_EQ(v.y, 2.5f);
}

TEST_F(EntityDistanceTest, IntrusiveList) {
  SDListNode a{}, b{};
  SDListNode* head = nullptr;
  DListPushFront(&head, &a);
  EXPECT_EQ(head, &a);
  DListUnlink(&head, &a);
  EXPECT_EQ(head, nullptr);
  // The same node goes in again after being unlinked, so unlinking must leave it reusable.
  DListPushFront(&head, &a);
  DListPushFront(&head, &b);
  EXPECT_EQ(head, &b);
  EXPECT_EQ(a.pPrev, &b);
  // Taking out the tail clears the links on both sides and leaves the head in place.
  DListUnlink(&head, &a);
  EXPECT_EQ(b.pNext, nullptr);
  EXPECT_EQ(a.pPrev, nullptr);
  EXPECT_EQ(head, &b);
}

}  // namespace
