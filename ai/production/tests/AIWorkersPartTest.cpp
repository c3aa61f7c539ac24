// The builder register's build penalty on the AI clock and the centre of
// the player's builders.
#include <gtest/gtest.h>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIWorkers.h"

namespace {

using AIWorkersPart = AIEconomy;

// The end is the clock plus the seconds times 1000, and an earlier end never replaces a later one.
// At clock 1000, 20 s gives 21000; the 10 s that follow would end at 11000 and change nothing.
TEST_F(AIWorkersPart, ThePenaltyKeepsTheLaterEnd) {
  CAIP_Workers* workers = AIGetWorkers(player);
  player->m_dwClock = 1000;
  EXPECT_FALSE(workers->IsBuildPenalty());
  workers->SetBuildPenalty(20);
  workers->SetBuildPenalty(10);
  EXPECT_EQ(workers->GetPenaltyUntil(), 21000u);
  // The end itself is already outside the penalty: 20999 still counts, 21000 does not.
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
  // 20000 + 5000 = 25000 lies past the stored 21000, so this shorter penalty does replace the end.
  workers->SetBuildPenalty(5);
  EXPECT_EQ(workers->GetPenaltyUntil(), 25000u);
}

TEST_F(AIWorkersPart, ThePenaltyUsesUnsignedClockSums) {
  CAIP_Workers* workers = AIGetWorkers(player);
  // Near the clock's end the sum wraps: the wrapped end is what counts.
  player->m_dwClock = 0xFFFFF000u;
  // 0xFFFFF000 is 4096 below the wrap, so adding 10000 leaves an end of 5904. The clock is still
  // far above that number, so no penalty shows until the clock itself has wrapped, as at 100
  // below.
  workers->SetBuildPenalty(10);
  EXPECT_EQ(workers->GetPenaltyUntil(), 0xFFFFF000u + 10000u);
  EXPECT_FALSE(workers->IsBuildPenalty());
  player->m_dwClock = 100;
  EXPECT_TRUE(workers->IsBuildPenalty());
}

TEST_F(AIWorkersPart, TheCentreOfTheValidBuilders) {
  CAIP_Workers* workers = AIGetWorkers(player);
  // With no builder the result is cell (0, 0), which a caller can't tell from a real centre there.
  CellPos none = workers->GetWorkerCentre();
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
  Worker(10, 20);
  Worker(13, 21);
  Worker(20, 30);
  // The enemy's builder must stay out of the average; counted in, it would pull x from 14 to 60.
  Worker(200, 200, kAITestEnemySlot);
  // The mean is cut, not rounded: x is 43 / 3 = 14.33, giving 14, and y is 71 / 3 = 23.67, giving
  // 23.
  const CellPos centre = workers->GetWorkerCentre();
  EXPECT_EQ(centre.x, 14);
  EXPECT_EQ(centre.y, 23);
}

}  // namespace

namespace {

class AIWorkersPlan : public AIEconomy {
 protected:
  // The base set-up has to run first, since the player and the world used here come from it.
  void SetUp() override {
    AIEconomy::SetUp();
    workers = AIGetWorkers(player);
    barracks = &world.TypeOf(kAIEcoBarracks);
    barracks->OnBuildShell->fBuildTime = 30.5f;
    SAITestEconomy::canAfford = true;
  }
  // Walks the player's think nodes in list order and picks the build plans by their dynamic type,
  // so other nodes on the list don't disturb the counts.
  std::vector<CAIPlan_Build*> Plans() const {
    std::vector<CAIPlan_Build*> plans;
    for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      if (auto* plan = dynamic_cast<CAIPlan_Build*>(node)) plans.push_back(plan);
    return plans;
  }
  // The request keeps the caller's pointer, so the position must outlive the PlanBuilding call. A
  // null pointer stands for no place given.
  SAIBuildingRequest Request(DWORD flags, const MapPos* at) const {
    SAIBuildingRequest request;
    request.pType = barracks;
    request.dwFlags = flags;
    request.pPosition = at;
    return request;
  }

  CAIP_Workers* workers = nullptr;
  SEntityType* barracks = nullptr;
};

TEST_F(AIWorkersPlan, WithoutAPlaceNothingIsPlannedAndTheWorkerTimerWaits) {
  EXPECT_TRUE(workers->IsPlaceFound());
  player->m_dwClock = 7000;
  // The refusal delays the worker timer only while this flag is set; the next test makes the same
  // request without it and finds the delay still 0.
  player->m_bThinking = 1;
  EXPECT_FALSE(workers->PlanBuilding(Request(0, nullptr)));
  player->m_bThinking = 0;
  EXPECT_FALSE(workers->IsPlaceFound());
  EXPECT_GE(workers->GetWorkerTimer().m_dwDelay, CAIP_Workers::kNoPlaceDelay);
  EXPECT_TRUE(Plans().empty());
  // Not a main building: no failure time noted.
  EXPECT_EQ(bases->GetLastMainBuildingFailTime(), 0u);
  // A main building's failure is noted at the AI clock.
  SEntityType& hall = world.TypeOf(kAIEcoTownHall);
  // Both the type's bit 3 and the request's main-base flag are set here. The barracks request
  // above had neither and left the failure time at 0, although the clock was 7000 then too.
  hall.dwFlags |= 1u << 3;
  SAIBuildingRequest request = Request(CAIP_Workers::kFlagMainBase, nullptr);
  request.pType = &hall;
  EXPECT_FALSE(workers->PlanBuilding(request));
  EXPECT_EQ(bases->GetLastMainBuildingFailTime(), 7000u);
  // A later call with a place plans and sets the flag again.
  const MapPos at = Cell(40, 40);
  EXPECT_TRUE(workers->PlanBuilding(Request(0, &at)));
  EXPECT_TRUE(workers->IsPlaceFound());
  EXPECT_EQ(Plans().size(), 1u);
}

TEST_F(AIWorkersPlan, OutsideTheThinkTheWorkerTimerIsLeftAlone) {
  EXPECT_FALSE(workers->PlanBuilding(Request(0, nullptr)));
  EXPECT_EQ(workers->GetWorkerTimer().m_dwDelay, 0u);
}

// The flag doubles the limit before construction from 120 s to 240 s and changes the mode from 2
// to 6. The construction limit is the same in both cases: 30500 + 220000 = 250500 ms.
TEST_F(AIWorkersPlan, TheOrderTimesAndModeFollowTheLongOrderFlag) {
  const MapPos at = Cell(40, 40);
  const struct {
    DWORD flags;
    DWORD timeOut;
    DWORD mode;
  } cases[] = {{0, 120000, 2}, {CAIP_Workers::kFlagLongOrder, 240000, 6}};
  for (const auto& c : cases) {
    ASSERT_TRUE(workers->PlanBuilding(Request(c.flags, &at))) << c.flags;
    CAIPlan_Build* plan = Plans().back();
    EXPECT_EQ(plan->GetGoalType(), barracks);
    EXPECT_TRUE(plan->GetSite().Equals(at));
    EXPECT_EQ(plan->GetAttribute(), 1);
    EXPECT_EQ(plan->GetLimitBefore(), c.timeOut) << c.flags;
    // The build time of 30.5 s and 220 s more.
    EXPECT_EQ(plan->GetLimitConstruction(), 250500u) << c.flags;
    EXPECT_EQ(plan->GetFlags(), c.mode) << c.flags;
    EXPECT_EQ(plan->GetLossLimitBefore(), CAIP_Workers::kLossLimit);
    // The plan leaves the list before it is deleted, so that Plans().back() in the next case finds
    // that case's own plan.
    player->RemoveThinkNode(plan);
    plan->Delete();
  }
}

TEST_F(AIWorkersPlan, TheChecksOfTheFlagsRefuse) {
  const MapPos at = Cell(40, 40);
  // No builder at all: an idle one is asked for with flag 2.
  EXPECT_FALSE(workers->PlanBuilding(Request(CAIP_Workers::kFlagIdleBuilder, &at)));
  Worker(10, 10);
  EXPECT_TRUE(workers->PlanBuilding(Request(CAIP_Workers::kFlagIdleBuilder, &at)));
  // The price: unaffordable with flag 1 only.
  barracks->OnBuildShell->resources.af[0] = 500.0f;
  // A price of 500 against a stock of 100 is refused even though SetUp left canAfford true.
  SAITestEconomy::stock[0] = 100.0f;
  EXPECT_FALSE(workers->PlanBuilding(Request(CAIP_Workers::kFlagAfford, &at)));
  EXPECT_TRUE(workers->PlanBuilding(Request(0, &at)));
  // The two plans are those of the accepted requests; a refused request leaves nothing on the
  // list.
  EXPECT_EQ(Plans().size(), 2u);
  // No type: nothing.
  SAIBuildingRequest none = Request(0, &at);
  none.pType = nullptr;
  EXPECT_FALSE(workers->PlanBuilding(none));
}

// A null type and a type without a build shell both give 0, as do zero and negative times.
// Fractions of a millisecond are dropped: 0.0015 s is 1.5 ms and counts as 1.
TEST(AIWorkersBuildTime, TheEstimatedBuildTime) {
  EXPECT_EQ(AIEstimatedBuildTime(nullptr), 0u);
  SEntityType type;
  EXPECT_EQ(AIEstimatedBuildTime(&type), 0u);
  type.OnBuildShell = std::make_unique<OnBuildShell>();
  const struct {
    float seconds;
    DWORD ms;
  } cases[] = {{0.0f, 0}, {-3.0f, 0}, {1.0f, 1000}, {0.0015f, 1}, {45.25f, 45250}};
  for (const auto& c : cases) {
    type.OnBuildShell->fBuildTime = c.seconds;
    EXPECT_EQ(AIEstimatedBuildTime(&type), c.ms) << c.seconds;
  }
}

}  // namespace
