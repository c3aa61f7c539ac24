// The builder register's build penalty on the AI clock and the centre of
// the player's builders.
#include <gtest/gtest.h>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIWorkers.h"

namespace {

using AIWorkersPart = AIEconomy;

TEST_F(AIWorkersPart, ThePenaltyKeepsTheLaterEnd) {
  CAIP_Workers* workers = AIGetWorkers(player);
  player->m_dwClock = 1000;
  EXPECT_FALSE(workers->IsBuildPenalty());
  workers->SetBuildPenalty(20);
  workers->SetBuildPenalty(10);
  EXPECT_EQ(workers->GetPenaltyUntil(), 21000u);
  const struct {
    DWORD clock;
    bool penalty;
  } cases[] = {{1000, true}, {20999, true}, {21000, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    player->m_dwClock = c.clock;
    EXPECT_EQ(workers->IsBuildPenalty(), c.penalty) << c.clock;
  }
  // A later call moves the end on.
  player->m_dwClock = 20000;
  workers->SetBuildPenalty(5);
  EXPECT_EQ(workers->GetPenaltyUntil(), 25000u);
}

TEST_F(AIWorkersPart, ThePenaltyUsesUnsignedClockSums) {
  CAIP_Workers* workers = AIGetWorkers(player);
  // Near the clock's end the sum wraps: the wrapped end is what counts.
  player->m_dwClock = 0xFFFFF000u;
  workers->SetBuildPenalty(10);
  EXPECT_EQ(workers->GetPenaltyUntil(), 0xFFFFF000u + 10000u);
  EXPECT_FALSE(workers->IsBuildPenalty());
  player->m_dwClock = 100;
  EXPECT_TRUE(workers->IsBuildPenalty());
}

TEST_F(AIWorkersPart, TheCentreOfTheValidBuilders) {
  CAIP_Workers* workers = AIGetWorkers(player);
  CellPos none = workers->GetWorkerCentre();
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
  Worker(10, 20);
  Worker(13, 21);
  Worker(20, 30);
  Worker(200, 200, kAITestEnemySlot);
  const CellPos centre = workers->GetWorkerCentre();
  EXPECT_EQ(centre.x, 14);
  EXPECT_EQ(centre.y, 23);
}

}  // namespace
