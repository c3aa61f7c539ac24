/*
 * Takes a formation group from its order to the moves of single members and reads the outcome from
 * a recording services double. The fixture fills the group with soldiers, Order or
 * SetFormationTarget sets the goal, and StartMemberMove then plans the whole group on its first
 * successful call while handing on a move for the named member alone. The second fixture drops the
 * double, so that the same calls reach the members' move parts.
 */
#include <gtest/gtest.h>

#include "world/attributes/tests/FormationTestSupport.h"
#include "world/entities/Entity.h"

namespace {

struct FormationStartTest : FormationFixture {
  void SetUp() override {
    FormationFixture::SetUp();
    // The soldiers stand at x 10, 12 and 14 and join before an order exists, so each test decides
    // the target itself.
    for (SHORT i = 0; i < 3; ++i) {
      units[i] = Unit(TT_SOLDIER, static_cast<SHORT>(10 + 2 * i), 10, 10);
      Group().AddMember(units[i]);
    }
  }
  SEntity* units[3] = {};
};

TEST_F(FormationStartTest, TheFirstStartPlansTheGroupOnceAndMarksTheFacing) {
  const float north = 0.0f;
  // Target flag bit 0 becomes order-flag bit 1.
  Order(30, 30, 1, &north, 1);
  EntFormChain& chain = Group().GetGround();
  EXPECT_EQ(chain.m_dwOrderFlags, kFormationOrderFlagTarget);
  ASSERT_TRUE(Group().StartMemberMove(units[1]));
  // The chain keeps the frame in which it was planned, here 100. Later starts depend on it: a
  // planned path is handed on in that frame only.
  EXPECT_EQ(chain.m_dwStartFrame, 100u);
  EXPECT_EQ(services.groupRuns, 1);
  ASSERT_EQ(services.routed.size(), 3u);
  // Starting units[1] alone has already marked all three members and given them the group's
  // formation id.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(units[i]->dwFlags2 & 0x8000u, 0u) << i;
    EXPECT_EQ(services.formationIds[units[i]], Group().GetId());
  }
  // The goal is a map position, so there is no leader entity to route behind.
  EXPECT_EQ(services.routedLeader, nullptr);
  EXPECT_EQ(services.routedShared.sp.x, 30);
  ASSERT_EQ(services.moves.size(), 1u);
  const int record = chain.FindMemberRecord(units[1]);
  ASSERT_GE(record, 0);
  const CFormationServicesDouble::SMove& move = services.moves[0];
  EXPECT_EQ(move.entity, units[1]);
  EXPECT_EQ(move.kind, 1);
  EXPECT_EQ(move.flags, kFormationOrderFlagTarget | kFormationOrderFlagStarted | 1u);
  // The move points at the path inside the chain's record, it gets no copy. The record therefore
  // has to stay in place while the path is used.
  EXPECT_EQ(move.path, &chain.GetRecord(record).path);
  EXPECT_EQ(move.target.kind, Complexid::KIND_MAPPOS);
  EXPECT_TRUE(move.target.mpPos.Equals(chain.GetRecord(record).target));
  ASSERT_EQ(services.stopDirections.size(), 1u);
  EXPECT_EQ(services.stopDirections[0].second, 0.0f);

  // Same frame: the planned path goes along; a later frame: none, and no
  // second plan.
  ASSERT_TRUE(Group().StartMemberMove(units[0]));
  EXPECT_NE(services.moves[1].path, nullptr);
  w->SetFrame(101);
  ASSERT_TRUE(Group().StartMemberMove(units[2]));
  EXPECT_EQ(services.moves[2].path, nullptr);
  EXPECT_EQ(services.groupRuns, 1);
}

TEST_F(FormationStartTest, WithoutFacingTheStartCarriesNoFacingMark) {
  Order(30, 30, 0);
  ASSERT_TRUE(Group().StartMemberMove(units[0]));
  // The low bit is set even though the order brings neither a flag nor a facing.
  EXPECT_EQ(services.moves[0].flags, 1u);
  EXPECT_EQ(units[0]->dwFlags2 & 0x8000u, 0u);
  // Without the layout flag no stop direction is handed on.
  EXPECT_TRUE(services.stopDirections.empty());
}

TEST_F(FormationStartTest, OnlyMembersOfTheLayerWithARecordStart) {
  SEntity* flyer = Unit(TT_FLYER, 20, 10, 10, 1);
  SEntity* stranger = Unit(TT_SOLDIER, 22, 10, 10);
  Order(30, 30);
  EXPECT_FALSE(Group().GetGround().StartMemberMove(flyer));
  EXPECT_FALSE(Group().StartMemberMove(flyer));
  EXPECT_FALSE(Group().StartMemberMove(stranger));
  EXPECT_TRUE(services.moves.empty());
  // A refused start returns before planning: the start frame is still 0, so a later valid start
  // would still plan the group.
  EXPECT_EQ(Group().GetGround().m_dwStartFrame, 0u);
}

TEST_F(FormationStartTest, AMemberThatIsTheTargetStops) {
  Complexid onMember;
  onMember.AssignEntity(units[0]);
  Group().SetFormationTarget(onMember, 1, 0, nullptr);
  EXPECT_FALSE(Group().StartMemberMove(units[0]));
  ASSERT_EQ(services.stops.size(), 1u);
  EXPECT_EQ(services.stops[0], units[0]);
  EXPECT_TRUE(services.moves.empty());
  // The others follow the member itself, and the leader is its goal.
  ASSERT_TRUE(Group().StartMemberMove(units[1]));
  EXPECT_EQ(services.moves[0].target.kind, Complexid::KIND_ENTITY);
  EXPECT_EQ(services.routedLeader, units[0]);
  // The member that is the target is left out of the routing, which leaves two of the three.
  EXPECT_EQ(services.routed.size(), 2u);
}

TEST_F(FormationStartTest, AFailedMoveToAPositionStopsTheMember) {
  Order(30, 30);
  // The order itself succeeds; only the move request fails. The start then reports false and stops
  // the member instead of leaving it with a half-started move.
  services.moveResult = false;
  EXPECT_FALSE(Group().StartMemberMove(units[0]));
  ASSERT_EQ(services.stops.size(), 1u);
  EXPECT_EQ(services.stops[0], units[0]);
}

}  // namespace

namespace {

// The default services start a member through its bare move part.
struct FormationMovePartTest : FormationFixture {
  void SetUp() override {
    FormationFixture::SetUp();
    // Null selects the default services. It follows the base SetUp so that nothing done there can
    // put the double back.
    SetFormationServices(nullptr);
  }
};

TEST_F(FormationMovePartTest, AStartedMemberAimsItsMovePartAtItsGoal) {
  SEntity* units[2];
  for (SHORT i = 0; i < 2; ++i) {
    units[i] = Unit(TT_SOLDIER, static_cast<SHORT>(10 + 2 * i), 10, 10);
    Group().AddMember(units[i]);
  }
  const float east = 90.0f;
  Order(30, 30, 1, &east);
  ASSERT_TRUE(Group().StartMemberMove(units[1]));
  const MovePart* part = g_pCAMove->GetMovePart(units[1]);
  MapPos goal;
  ASSERT_TRUE(Group().GetMemberGoal(units[1], &goal));
  EXPECT_TRUE(part->GetMoveTarget()->target.mpPos.Equals(goal));
  EXPECT_EQ(part->GetMoveTarget()->type, 1);
  EXPECT_EQ(part->GetState(), CThinker::ACTION);
  EXPECT_EQ(part->StopAngle, 90.0f);
  EXPECT_EQ(Group().FarthestMember(), units[1]);
  // units[0] was never started and has no way left, which is why units[1] counts as the farthest
  // member above.
  EXPECT_EQ(GetFormationServices()->DistanceToMoveTarget(units[0]), 0.0f);
  GetFormationServices()->Stop(units[1]);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  // Stop clears the target as well as the state, so the part keeps no old goal.
  EXPECT_EQ(part->GetMoveTarget()->target.kind, Complexid::KIND_NONE);
}

}  // namespace
