/*
 * Checks what happens when members of an ordered group are started. The first part runs against a
 * services double that records stops, moves and stop directions, and shows that the first start
 * plans for the whole group while later ones reuse that plan. The second part switches to the
 * default services, so starting a member really sets its move part and links it to the group. In
 * both parts the order has to be given before a member is started, because the start takes its
 * goal from the member's record.
 */
#include <gtest/gtest.h>

#include "core/containers/XxxDArray.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/formations/tests/FormationTestSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/TestWorld.h"

namespace {

// Three soldiers at x 10, 12 and 14 are already in the group but not ordered, so each test picks
// its own order.
struct FormationStartTest : FormationFixture {
  void SetUp() override {
    FormationFixture::SetUp();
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
  // Starting the middle unit alone is enough to plan for all three: each gets the flag bit and the
  // group's id, while a single move is issued.
  ASSERT_TRUE(Group().StartMemberMove(units[1]));
  EXPECT_EQ(chain.m_dwStartFrame, 100u);
  EXPECT_EQ(services.groupRuns, 1);
  ASSERT_EQ(services.routed.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(units[i]->dwFlags2 & 0x8000u, 0u) << i;
    EXPECT_EQ(services.formationIds[units[i]], Group().GetId());
  }
  EXPECT_EQ(services.routedLeader, nullptr);
  EXPECT_EQ(services.routedShared.sp.x, 30);
  ASSERT_EQ(services.moves.size(), 1u);
  const int record = chain.FindMemberRecord(units[1]);
  // A missing record gives a negative index, which must not reach GetRecord.
  ASSERT_GE(record, 0);
  const CFormationServicesDouble::SMove& move = services.moves[0];
  EXPECT_EQ(move.entity, units[1]);
  EXPECT_EQ(move.kind, 1);
  EXPECT_EQ(move.flags, kFormationOrderFlagTarget | kFormationOrderFlagStarted | 1u);
  // The move gets the address of the path inside the record, not a copy, so the record has to stay
  // in place while the path is used.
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

// Without the layout flag and without target flags, the move carries bit 0 alone and the units'
// flag bit stays clear.
TEST_F(FormationStartTest, WithoutFacingTheStartCarriesNoFacingMark) {
  Order(30, 30, 0);
  ASSERT_TRUE(Group().StartMemberMove(units[0]));
  EXPECT_EQ(services.moves[0].flags, 1u);
  EXPECT_EQ(units[0]->dwFlags2 & 0x8000u, 0u);
  // Without the layout flag no stop direction is handed on.
  EXPECT_TRUE(services.stopDirections.empty());
}

// The flyer belongs to the air layer and the stranger to no group, so neither may start here. A
// refused start must also leave no trace: no move is issued and the start frame stays 0, so the
// group still counts as not started.
TEST_F(FormationStartTest, OnlyMembersOfTheLayerWithARecordStart) {
  SEntity* flyer = Unit(TT_FLYER, 20, 10, 10, 1);
  SEntity* stranger = Unit(TT_SOLDIER, 22, 10, 10);
  Order(30, 30);
  EXPECT_FALSE(Group().GetGround().StartMemberMove(flyer));
  EXPECT_FALSE(Group().StartMemberMove(flyer));
  EXPECT_FALSE(Group().StartMemberMove(stranger));
  EXPECT_TRUE(services.moves.empty());
  EXPECT_EQ(Group().GetGround().m_dwStartFrame, 0u);
}

TEST_F(FormationStartTest, AMemberThatIsTheTargetStops) {
  Complexid onMember;
  onMember.AssignEntity(units[0]);
  // The target is the unit itself, not a place. Its own start returns false after stopping it, as
  // it cannot walk to itself, and the routing covers the two others.
  Group().SetFormationTarget(onMember, 1, 0, nullptr);
  EXPECT_FALSE(Group().StartMemberMove(units[0]));
  ASSERT_EQ(services.stops.size(), 1u);
  EXPECT_EQ(services.stops[0], units[0]);
  EXPECT_TRUE(services.moves.empty());
  // The others follow the member itself, and the leader is its goal.
  ASSERT_TRUE(Group().StartMemberMove(units[1]));
  EXPECT_EQ(services.moves[0].target.kind, Complexid::KIND_ENTITY);
  EXPECT_EQ(services.routedLeader, units[0]);
  EXPECT_EQ(services.routed.size(), 2u);
}

// When the services refuse the move, the member is stopped and the start returns false, so it does
// not go on with an earlier movement.
TEST_F(FormationStartTest, AFailedMoveToAPositionStopsTheMember) {
  Order(30, 30);
  services.moveResult = false;
  EXPECT_FALSE(Group().StartMemberMove(units[0]));
  ASSERT_EQ(services.stops.size(), 1u);
  EXPECT_EQ(services.stops[0], units[0]);
}

}  // namespace

namespace {

// The default services start a member through the Move controller: the
// units stand in the areas as placed units do.
struct FormationMovePartTest : FormationFixture {
  // The base set-up runs first and nullptr then selects the default services in place of the
  // double. The game map side is installed before units are placed on it.
  void SetUp() override {
    FormationFixture::SetUp();
    SetFormationServices(nullptr);
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    w->World().Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.5f;
  }
  // The fixture is torn down first, then the map side that its units stood on is removed.
  void TearDown() override {
    FormationFixture::TearDown();
    RemoveGameMapSide();
  }
  // A soldier placed at the cell as the game places units.
  SEntity* Placed(SHORT x, SHORT y) {
    SEntity* e = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, TT_SOLDIER, 1,
                                                     nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(e, nullptr);
    return e;
  }
};

TEST_F(FormationMovePartTest, AStartedMemberAimsItsMovePartAtItsGoal) {
  SEntity* units[2];
  for (SHORT i = 0; i < 2; ++i) {
    units[i] = Placed(static_cast<SHORT>(10 + 2 * i), 10);
    Group().AddMember(units[i]);
  }
  const float east = 90.0f;
  Order(30, 30, 1, &east);
  // Linking a member to the group also starts it. units[0] is left out on purpose, so the checks
  // below can compare a started member with one that is not.
  ASSERT_TRUE(g_pCAMove->SetFormation(units[1], &Group()));
  const MovePart* part = g_pCAMove->GetMovePart(units[1]);
  MapPos goal;
  ASSERT_TRUE(Group().GetMemberGoal(units[1], &goal));
  EXPECT_TRUE(part->GetMoveTarget()->target.mpPos.Equals(goal));
  EXPECT_EQ(part->GetMoveTarget()->type, 1);
  EXPECT_EQ(part->GetState(), CThinker::ACTION);
  // The facing of the order becomes the angle at which the member stops.
  EXPECT_EQ(part->StopAngle, 90.0f);
  // The part names and links the group; the member not started does not.
  EXPECT_EQ(part->FormationId, Group().GetId());
  EXPECT_EQ(g_pCAMove->GetFormation(units[1]), &Group());
  EXPECT_EQ(GetFormationServices()->GetFormation(units[1]), &Group());
  EXPECT_EQ(g_pCAMove->GetFormation(units[0]), nullptr);
  // units[0] has not been started and reports a distance of 0, so the started unit is the farthest
  // one.
  EXPECT_EQ(Group().FarthestMember(), units[1]);
  EXPECT_EQ(GetFormationServices()->DistanceToMoveTarget(units[0]), 0.0f);
  // The first start planned the group's path and handed it on.
  EXPECT_EQ(GetFormationServices()->GetMovePath(units[1]), part->GetPathIfAny());
  // Stopping ends the thinker's action and also clears the move target, so the part does not keep
  // pointing at the old goal.
  GetFormationServices()->Stop(units[1]);
  EXPECT_NE(part->GetState(), CThinker::ACTION);
  EXPECT_EQ(part->GetMoveTarget()->target.kind, Complexid::KIND_NONE);
}

TEST_F(FormationMovePartTest, DeletingTheGroupUnlinksItsMembersAndAnOrderOntoTheMemberStopsIt) {
  SEntity* a = Placed(10, 10);
  SEntity* b = Placed(12, 10);
  // The list holds references made from the ids, not pointers, and serves for both groups built
  // below.
  CEntityRefArray ids;
  for (SEntity* e : {a, b}) ids.Add(NEntityRefs::ToRef(e->Id));
  FormationGroup* built = g_pCAMove->BuildFormation(ids, PosTarget(30, 30), 1, 0, nullptr);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetMembers().GetCount(), 2);
  ASSERT_TRUE(g_pCAMove->SetFormation(a, built));
  ASSERT_TRUE(g_pCAMove->SetFormation(b, built));
  // Kept aside because the group must not be touched after DeleteFormation.
  const DWORD id = built->GetId();
  g_pCAMove->DeleteFormation(built);
  EXPECT_EQ(FindFormationGroup(id), nullptr);
  for (SEntity* e : {a, b}) {
    EXPECT_EQ(g_pCAMove->GetFormation(e), nullptr);
    // The link is checked in the move part as well; a pointer left there would refer to a deleted
    // group.
    EXPECT_EQ(g_pCAMove->GetMovePart(e)->pFormation, nullptr);
  }
  // No live entity in the list: no group.
  EXPECT_EQ(g_pCAMove->BuildFormation(CEntityRefArray(), PosTarget(30, 30), 1, 0, nullptr), nullptr);
  // A group ordered onto one of its members: that member is stopped and
  // refused, the other follows it (formation id 2: a leader).
  Complexid onA;
  onA.AssignEntity(a);
  FormationGroup* onto = g_pCAMove->BuildFormation(ids, onA, 1, 0, nullptr);
  ASSERT_NE(onto, nullptr);
  EXPECT_FALSE(g_pCAMove->SetFormation(a, onto));
  EXPECT_TRUE(g_pCAMove->SetFormation(b, onto));
  EXPECT_EQ(g_pCAMove->GetFormationId(b), 2u);
  g_pCAMove->DeleteFormation(onto);
}

}  // namespace
