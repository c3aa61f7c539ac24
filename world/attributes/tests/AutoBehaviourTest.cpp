// The follow control: a follower watches the entity it follows every ten
// frames, walks after it when it is 6 or more away and stops following when
// it is dead.
#include <gtest/gtest.h>

#include "world/attributes/AutoBehaviour.h"
#include "world/attributes/MoveController.h"
#include "world/attributes/tests/BuildTestSupport.h"

namespace {

struct FollowControlTest : BuildTestFixture {
  // The follower starts a follow move towards the leader while in range:
  // it turns and its follow thinker sleeps.
  SEntity* Follow(SEntity* follower, SEntity* leader) {
    Complexid target;
    target.AssignEntity(leader);
    EXPECT_TRUE(g_pCAMove->MoveTo(follower, target, eTypeFollow, 0x10, nullptr, 0.0f, 9.0f));
    EXPECT_TRUE(g_pCAMove->IsFollowWaiting(follower));
    return follower;
  }
};

TEST_F(FollowControlTest, AFollowerWithinSixIsLeftAlone) {
  SEntity* leader = Make(TT_WORKER, 23, 20);
  SEntity* follower = Follow(Make(TT_WORKER, 20, 20), leader);
  Frames(25);
  EXPECT_TRUE(g_pCAMove->IsIdle(follower));
  EXPECT_TRUE(g_pCAMove->IsFollowWaiting(follower));
}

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

TEST_F(FollowControlTest, AFollowerWhoseLeaderDiedStops) {
  SEntity* leader = Make(TT_WORKER, 28, 20);
  SEntity* follower = Follow(Make(TT_WORKER, 20, 20), leader);
  leader->DeadTime = 3;
  Frames(12);
  EXPECT_FALSE(g_pCAMove->IsFollowWaiting(follower));
  EXPECT_TRUE(g_pCAMove->IsIdle(follower));
}

}  // namespace
