/*
 * Checks how a formation group picks its facing, answers queries about its members, splits them
 * between the ground and air layouts and keeps its id. Each test places units, adds them through
 * Group() and gives an order with Order() or SetFormationTarget, then reads the target, flags or
 * records. Group() makes a new group after group.reset(), which the tests use to start over.
 * Distances to the move target come from a table in services, so the member queries don't depend
 * on where the units stand.
 */
#include <gtest/gtest.h>

#include <string>

#include "world/attributes/formations/tests/FormationTestSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"

namespace {

using FormationGroupTest = FormationFixture;

// Both halves pass a stop direction of 45 to show that it is dropped, with type 0 and no valid
// facing, when the group has one member or its target is an entity.
TEST_F(FormationGroupTest, OneMemberOrAnEntityTargetGivesNoFacing) {
  SEntity* a = Unit(TT_SOLDIER, 10, 10, 10);
  Group().AddMember(a);
  const float stop = 45.0f;
  Order(30, 30, 1, &stop);
  EXPECT_EQ(Group().GetTarget().fStopDir, kFormationNoFacing);
  EXPECT_EQ(Group().GetTarget().type, 0);
  EXPECT_EQ(Group().m_ucFacingValid, 0);

  // Without the reset, the unit a would still be in the old group when it is added again.
  group.reset();
  SEntity* b = Unit(TT_SOLDIER, 14, 10, 10);
  SEntity* goal = Unit(TT_ARCHER, 40, 40, 10);
  Group().AddMember(a);
  Group().AddMember(b);
  Complexid onEntity;
  onEntity.AssignEntity(goal);
  Group().SetFormationTarget(onEntity, 1, 0, &stop);
  EXPECT_EQ(Group().GetTarget().fStopDir, kFormationNoFacing);
  EXPECT_EQ(Group().GetTarget().type, 0);
  EXPECT_EQ(Group().m_ucFacingValid, 0);
}

// Angle 0 points along +y and 90 along +x, so from the mean centre the target at (32, 10) gives 90
// and the one at (-8, 10) gives -90.
TEST_F(FormationGroupTest, TheFacingPointsFromTheMeanCentreToTheTargetUnlessOneIsGiven) {
  Group().AddMember(Unit(TT_SOLDIER, 10, 10, 10));
  Group().AddMember(Unit(TT_SOLDIER, 14, 10, 10));
  // Mean centre (12, 10).
  Order(12, 30);
  EXPECT_NEAR(Group().GetTarget().fStopDir, 0.0f, 1.0f);
  EXPECT_EQ(Group().m_ucFacingValid, 1);
  Order(32, 10);
  EXPECT_NEAR(Group().GetTarget().fStopDir, 90.0f, 1.0f);
  Order(-8, 10);
  EXPECT_NEAR(Group().GetTarget().fStopDir, -90.0f, 1.0f);
  const float stop = 45.0f;
  // The same target gave 90 above. The given direction wins, is stored exactly and sets the type
  // to 1.
  Order(32, 10, 1, &stop);
  EXPECT_EQ(Group().GetTarget().fStopDir, 45.0f);
  EXPECT_EQ(Group().GetTarget().type, 1);
  // The target keeps the flags it was given.
  Order(32, 10, 1, nullptr, 5);
  EXPECT_EQ(Group().GetTarget().flags, 5u);
}

TEST_F(FormationGroupTest, AStaleMemberEndsTheMeanAndTheDump) {
  SEntity* a = Unit(TT_SOLDIER, 30, 0, 10);
  SEntity* b = Unit(TT_SOLDIER, 30, 30, 10);
  Group().AddMember(a);
  // The changed uid keeps the entity number but makes the id resolve to nothing.
  EntityId stale = b->Id;
  stale.uqId += 1000;
  // Adding the id straight to the member list bypasses the chains, which is why the dump below
  // counts 3 members but only 2 in the ground form.
  Group().GetMembers().AddId(stale);
  Group().AddMember(b);
  // The sum stops at the stale member: (30, 0) / 3 = (10, 0), straight
  // below the target at (10, -20) gives 180; with b it would be about -162.
  Order(10, -20);
  // 180 and -180 are the same heading, so the sign is dropped.
  EXPECT_NEAR(std::fabs(Group().GetTarget().fStopDir), 180.0f, 1.0f);

  std::string dump;
  Group().Dump(dump);
  // The header counts all members, but the list ends at the stale one: b comes after it and isn't
  // named.
  const std::string expected = "\n Formation members num: 3  Ground form num: 2 Air form num: 0\n Members:\n Member: id " +
                               std::to_string(a->Id.wId) + " uid: " + std::to_string(a->Id.uqId) + " name: Soldier";
  EXPECT_EQ(dump, expected);
}

TEST_F(FormationGroupTest, MemberQueriesUseTheMoveTargetDistances) {
  SEntity* a = Unit(TT_SOLDIER, 10, 10, 10);
  SEntity* b = Unit(TT_SOLDIER, 12, 10, 10);
  SEntity* c = Unit(TT_SOLDIER, 14, 10, 10);
  SEntity* d = Unit(TT_SOLDIER, 16, 10, 10);
  for (SEntity* e : {a, b, c, d}) Group().AddMember(e);
  // a is skipped as arrived, so c is the nearest with 2.0; b and d tie at 3.0 and b joined first.
  services.distances = {{a, 1.5f}, {b, 3.0f}, {c, 2.0f}, {d, 3.0f}};
  // Within 1.5 counts as arrived; equal distances keep the earlier member.
  EXPECT_EQ(Group().NearestMovingMember(), c);
  EXPECT_EQ(Group().FarthestMember(), b);
  // With all four arrived there is no nearest moving member, while the farthest is still found, as
  // that query has no such cut-off.
  services.distances = {{a, 1.0f}, {b, 1.5f}, {c, 0.0f}, {d, 0.5f}};
  EXPECT_EQ(Group().NearestMovingMember(), nullptr);
  EXPECT_EQ(Group().FarthestMember(), b);

  // a and d each stand 3 and 4 cells off this target, which gives 5; the mean centre (13, 10)
  // would give 4.
  Order(13, 14);
  EXPECT_NEAR(Group().LeaderDistance(), 5.0f, 0.01f);
}

// CAMove::GetFormation relies on this lookup to notice that a linked group is gone.
TEST_F(FormationGroupTest, TheGroupHoldsAnIdWhileItLives) {
  Group();
  const DWORD id = Group().GetId();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(FindFormationGroup(id), group.get());
  group.reset();
  EXPECT_EQ(FindFormationGroup(id), nullptr);
}

TEST_F(FormationGroupTest, MembersJoinTheLayoutOfTheirLayer) {
  SEntity* walker = Unit(TT_SOLDIER, 10, 10, 10);
  SEntity* flyer = Unit(TT_FLYER, 12, 10, 10, 1);
  Group().AddMember(walker);
  Group().AddMember(flyer);
  EXPECT_EQ(Group().GetMembers().GetCount(), 2);
  EXPECT_EQ(Group().GetGround().GetMemberCount(), 1);
  EXPECT_EQ(Group().GetAir().GetMemberCount(), 1);
  EXPECT_TRUE(Group().GetGround().GetUnits().Contains(walker));
  EXPECT_FALSE(Group().GetGround().GetUnits().Contains(flyer));
  EXPECT_TRUE(Group().GetAir().GetUnits().Contains(flyer));
  // A chain ignores an entity of the other layer.
  Group().GetGround().RemoveMember(flyer);
  EXPECT_TRUE(Group().GetAir().GetUnits().Contains(flyer));
  // Removal through the group takes the flyer out of the member list and out of its chain
  // together.
  Group().RemoveMember(flyer);
  EXPECT_EQ(Group().GetMembers().GetCount(), 1);
  EXPECT_EQ(Group().GetAir().GetMemberCount(), 0);
}

// Both flyers get the goal's own cell, with no spread between them, and the records keep the order
// in which they joined.
TEST_F(FormationGroupTest, TheAirLayoutWorksOnTheWorldMapAndFollowsALiveTarget) {
  SEntity* a = Unit(TT_FLYER, 10, 10, 10, 1);
  SEntity* b = Unit(TT_FLYER, 12, 10, 10, 1);
  SEntity* goal = Unit(TT_SOLDIER, 40, 44, 10);
  Group().AddMember(a);
  Group().AddMember(b);
  Complexid onEntity;
  onEntity.AssignEntity(goal);
  EXPECT_TRUE(Group().SetFormationTarget(onEntity, 1, 0, nullptr));
  EntFormChain& air = Group().GetAir();
  // Stops the test here on a wrong count, before the loop reads records that weren't filled.
  ASSERT_EQ(air.GetMemberCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const MapPos& target = air.GetRecord(i).target;
    EXPECT_EQ(target.sp.x, 40);
    EXPECT_EQ(target.sp.y, 44);
    EXPECT_EQ(target.sp.level, 0);
    EXPECT_EQ(target.fp.x, 40.0f);
    // On the world's base map (the test map has no world above it).
    const SWorld* world = goal->mpPos.GetWorld();
    EXPECT_TRUE(target.eidMap.SameEntity(world != nullptr ? world->eidBaseMap : goal->mpPos.eidMap));
  }
  EXPECT_TRUE(air.GetRecord(0).member.SameEntity(a->Id));
  EXPECT_TRUE(air.GetRecord(1).member.SameEntity(b->Id));
}

}  // namespace
