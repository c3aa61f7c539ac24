// The follow control: a follower watches the entity it follows every ten
// frames, walks after it when it is 6 or more away and stops following when
// it is dead. The pick-up control: a transport drives to the entities that
// walk towards it.
#include <gtest/gtest.h>

#include "gamedata/entities/CombatShells.h"
#include "gameserver/commands/CmdBase.h"
#include "world/attributes/control/AutoBehaviour.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/building/tests/BuildTestSupport.h"

namespace {

// Each test places a leader and a follower, starts the follow with Follow, advances the game with
// Frames and then asks g_pCAMove what the follower is doing. The frame counts matter: they must
// span at least one ten-frame watch.
struct FollowControlTest : BuildTestFixture {
  // The follower starts a follow move towards the leader while in range:
  // it turns and its follow thinker sleeps.
  SEntity* Follow(SEntity* follower, SEntity* leader) {
    Complexid target;
    target.AssignEntity(leader);
    // The leaders here stand 3 or 8 cells away, both under the 9.0f passed, so the follower is in
    // range at once and already waits when MoveTo returns. EXPECT is used because gtest's ASSERT
    // macros need a function that returns void.
    EXPECT_TRUE(g_pCAMove->MoveTo(follower, target, eTypeFollow, 0x10, nullptr, 0.0f, 9.0f));
    EXPECT_TRUE(g_pCAMove->IsFollowWaiting(follower));
    return follower;
  }
};

// The distance is 23 - 20 = 3, under the limit of 6. Since 25 frames take in at least two watches,
// an idle follower has been looked at and left alone.
TEST_F(FollowControlTest, AFollowerWithinSixIsLeftAlone) {
  SEntity* leader = Make(TT_WORKER, 23, 20);
  SEntity* follower = Follow(Make(TT_WORKER, 20, 20), leader);
  Frames(25);
  EXPECT_TRUE(g_pCAMove->IsIdle(follower));
  EXPECT_TRUE(g_pCAMove->IsFollowWaiting(follower));
}

// At 28 - 20 = 8 cells the limit of 6 is passed, and 12 frames reach the first watch. The later 40
// frames give the walk time to show in the position.
TEST_F(FollowControlTest, AFollowerSixOrMoreAwayWalksAfterItsLeader) {
  SEntity* leader = Make(TT_WORKER, 28, 20);
  SEntity* follower = Follow(Make(TT_WORKER, 20, 20), leader);
  const float before = follower->fpPos.x;
  Frames(12);
  EXPECT_FALSE(g_pCAMove->IsIdle(follower));
  EXPECT_EQ(g_pCAMove->GetMoveType(follower), eTypeFollow);
  const Complexid* target = g_pCAMove->GetTarget(follower);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->eid.SameEntity(leader->Id));
  Frames(40);
  EXPECT_GT(follower->fpPos.x, before);
}

// The leader stands 8 cells away, where a living one would be walked after, so only its death can
// explain the idle follower.
TEST_F(FollowControlTest, AFollowerWhoseLeaderDiedStops) {
  SEntity* leader = Make(TT_WORKER, 28, 20);
  SEntity* follower = Follow(Make(TT_WORKER, 20, 20), leader);
  leader->DeadTime = 3;
  Frames(12);
  EXPECT_FALSE(g_pCAMove->IsFollowWaiting(follower));
  EXPECT_TRUE(g_pCAMove->IsIdle(follower));
}

// Archers are transports for two; workers walk.
struct AutoPickUpTest : BuildTestFixture {
  // The base SetUp comes first because w is used right after it. The type is changed before a test
  // makes its archers, so they are made as hosts.
  void SetUp() override {
    BuildTestFixture::SetUp();
    SEntityType& archer = w->World().Type(TT_ARCHER);
    archer.MoveShell->fPathUnitPerFrame = 0.5f;
    archer.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
    archer.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
    archer.OnGarrisonShell->cNumMaxGarrisoner = 2;
  }
  CThinker* Waiting(const SEntity* host) { return g_pCAOnGarrison->GetHostPart(host)->GetWaitingThinker(); }
  bool DrivesTo(const SEntity* host, const SEntity* entity) {
    const Complexid* target = g_pCAMove->GetTarget(host);
    return !g_pCAMove->IsIdle(host) && g_pCAMove->GetMoveType(host) == eTypeOnGarrisonPickUp && target != nullptr &&
           target->eid.SameEntity(entity->Id);
  }
};

// The far worker is announced first, so taking the first in the list would pick the wrong one: 20
// cells away against 10.
TEST_F(AutoPickUpTest, AHostDrivesToTheNearestEntityComingToIt) {
  SEntity* transport = Make(TT_ARCHER, 20, 20);
  SEntity* far = Make(TT_WORKER, 40, 20);
  SEntity* near = Make(TT_WORKER, 30, 20);
  ASSERT_EQ(Waiting(transport)->GetState(), CThinker::IDLE) << "asleep until somebody comes";
  g_pCAOnGarrison->AddComing(transport, far);
  g_pCAOnGarrison->AddComing(transport, near);
  EXPECT_NE(Waiting(transport)->GetState(), CThinker::IDLE);
  Frames(1);
  EXPECT_TRUE(DrivesTo(transport, near));
}

// The lonely host is activated before the awaited one wakes, so it steps first, finds nobody and
// ends that pass.
TEST_F(AutoPickUpTest, AHostWithNobodyComingGoesIdleAndEndsThePass) {
  SEntity* lonely = Make(TT_ARCHER, 20, 20);
  SEntity* awaited = Make(TT_ARCHER, 20, 40);
  SEntity* worker = Make(TT_WORKER, 30, 40);
  Waiting(lonely)->Activate();
  g_pCAOnGarrison->AddComing(awaited, worker);
  Frames(1);
  EXPECT_EQ(Waiting(lonely)->GetState(), CThinker::IDLE);
  EXPECT_TRUE(g_pCAMove->IsIdle(awaited)) << "left for the next frame";
  Frames(1);
  EXPECT_TRUE(DrivesTo(awaited, worker));
}

TEST_F(AutoPickUpTest, AFullHostOrOneWithOrdersStaysWhereItIs) {
  SEntity* full = Make(TT_ARCHER, 20, 20);
  SEntity* ordered = Make(TT_ARCHER, 20, 40);
  SEntity* a = Make(TT_WORKER, 30, 20);
  SEntity* b = Make(TT_WORKER, 30, 40);
  g_pCAOnGarrison->GetHostPart(full)->m_fOccupiedSpace = 2.0f;
  g_pCAOnGarrison->AddComing(full, a);
  Frames(1);
  EXPECT_TRUE(g_pCAMove->IsIdle(full));
  EXPECT_EQ(Waiting(full)->GetState(), CThinker::IDLE);
  auto* order = new CTestCmd(eCmdPause);
  // A command that answers false is done and could leave the queue, and the host would then have
  // no orders.
  order->m_bUnderWay = true;
  g_pACommand->QueueCommand(ordered, order, 0);
  ASSERT_EQ(g_pACommand->GetQueueLength(ordered), 1u);
  g_pCAOnGarrison->AddComing(ordered, b);
  Frames(1);
  EXPECT_FALSE(DrivesTo(ordered, b));
  EXPECT_NE(Waiting(ordered)->GetState(), CThinker::IDLE) << "it looks again later";
}

}  // namespace
