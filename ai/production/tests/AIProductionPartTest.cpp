// The production part's planning of a unit: the refusals, the producer
// chosen near the busiest own drop-off, the second search that prefers
// short queues, and the options of the plan made.
#include <gtest/gtest.h>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AIProduction.h"
#include "gamedata/entities/ConstructionShells.h"

namespace {

class AIProductionPart : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    InitFastMathTables();
    InitDistanceTable();
    production = AIGetProduction(player);
    sword = &world.TypeOf(kAIEcoSwordsman);
  }
  CAIPlan_Produce* PlanOf(const CXxxObjectHandle& handle) const {
    return dynamic_cast<CAIPlan_Produce*>(AIObjectOf(handle));
  }
  CAIP_Production* production = nullptr;
  const SEntityType* sword = nullptr;
};

// The reasons for a refusal come one at a time: no type, then a type that nobody produces, then a
// price above the stock. The producer is added before the price is set, so that money is the one
// thing still lacking.
TEST_F(AIProductionPart, NoTypeNoProducerOrAnUnaffordablePriceIsRefused) {
  CXxxObjectHandle out;
  EXPECT_FALSE(production->PlanProduction(nullptr, nullptr, 0, nullptr, &out));
  EXPECT_FALSE(production->PlanProduction(sword, nullptr, 0, nullptr, &out));
  Producer(10, 10, 1, {kAIEcoSwordsman});
  SEntityType& type = world.TypeOf(kAIEcoSwordsman);
  if (!type.OnProduceShell) type.OnProduceShell = std::make_unique<OnProduceShell>();
  type.OnProduceShell->resources.af[0] = 60.0f;
  SAITestEconomy::stock[0] = 59.0f;
  EXPECT_FALSE(production->PlanProduction(sword, nullptr, CAIP_Production::kPlanAfford, nullptr, &out));
  EXPECT_FALSE(out.IsValid());
  // Stock equal to the price is enough: 59 against 60 is refused above, 60 against 60 gives a
  // plan.
  SAITestEconomy::stock[0] = 60.0f;
  EXPECT_TRUE(production->PlanProduction(sword, nullptr, CAIP_Production::kPlanAfford, nullptr, &out));
  EXPECT_NE(PlanOf(out), nullptr);
}

// The campaign production tactic's order: one production plan at the
// player's producer of the type, owned by the army it names (none without
// one); refused without a type or a producer, and then no plan is made.
TEST_F(AIProductionPart, TheProductionTacticsOrderPlansOneUnitForItsArmy) {
  auto* tactic = AINew<CAITactics_Campaign_Produce1>(player, player, nullptr, nullptr);
  CAIP_Army* army = AIEnsureMilitary(player)->CreateArmy("Ordered");
  // FindThinkNode gives back one node, so the vector holds at most one plan, and an empty one
  // means that no node of the class was found. Each call searches anew, so no pointer is kept
  // across a Delete.
  auto plans = [&]() {
    std::vector<CAIPlan_Produce*> found;
    if (auto* plan = dynamic_cast<CAIPlan_Produce*>(player->FindThinkNode(CAIPlan_Produce::AIClassName())))
      found.push_back(plan);
    return found;
  };
  EXPECT_FALSE(tactic->OrderUnit(nullptr, army));
  EXPECT_FALSE(tactic->OrderUnit(sword, army));
  EXPECT_TRUE(plans().empty());
  CAIE_Producer* barracks = Producer(10, 10, 1, {kAIEcoSwordsman});
  ASSERT_TRUE(tactic->OrderUnit(sword, army));
  ASSERT_EQ(plans().size(), 1u);
  EXPECT_EQ(plans()[0]->GetProducer(), barracks->GetRecord());
  EXPECT_EQ(plans()[0]->GetProducedType(), sword);
  EXPECT_EQ(AIObjectOf(plans()[0]->GetOwner()), army);
  EXPECT_EQ(plans()[0]->GetFlags(), 0u);
  // Removed so that the plan found after the second order can only be the new one.
  plans()[0]->Delete();
  // A second order, for no army, at a second barracks.
  Producer(40, 40, 1, {kAIEcoSwordsman});
  ASSERT_TRUE(tactic->OrderUnit(sword, nullptr));
  ASSERT_EQ(plans().size(), 1u);
  EXPECT_EQ(AIObjectOf(plans()[0]->GetOwner()), nullptr);
  plans()[0]->Delete();
  tactic->Delete();
}

// The depot at (10, 10) stands beside the first barracks, the busy one at (104, 100) only 4 away
// from the second. The choice moving to the second barracks therefore shows that a depot's load
// decides where the search starts, not its closeness to the origin or the order in which the
// depots were made.
TEST_F(AIProductionPart, TheProducerNearestTheBusiestOwnDropOff) {
  CAIE_Producer* nearOrigin = Producer(5, 5, 1, {kAIEcoSwordsman});
  CAIE_Producer* nearHall = Producer(100, 100, 1, {kAIEcoSwordsman});
  CXxxObjectHandle out;
  // Without a drop-off the search starts at the map's origin.
  ASSERT_TRUE(production->PlanProduction(sword, nullptr, 0, nullptr, &out));
  EXPECT_EQ(PlanOf(out)->GetProducer(), nearOrigin->GetRecord());
  PlanOf(out)->Delete();
  CAIE_Depot* quiet = Depot(10, 10);
  CAIE_Depot* busy = Depot(104, 100);
  SAIDepotStats stats;
  // This one field sets the busy depot apart; the quiet one keeps the statistics it was made with.
  stats.aKinds[0].wPlaces0 = 5;
  busy->SetStats(stats);
  (void)quiet;
  ASSERT_TRUE(production->PlanProduction(sword, nullptr, 0, nullptr, &out));
  EXPECT_EQ(PlanOf(out)->GetProducer(), nearHall->GetRecord());
  EXPECT_EQ(PlanOf(out)->GetFlags(), 0u);
}

TEST_F(AIProductionPart, ASecondSearchPrefersShortQueuesWithFlag2) {
  // No producer has room: only a search that takes busy producers finds it.
  CAIE_Producer* full = Producer(5, 5, 0, {kAIEcoSwordsman});
  CXxxObjectHandle out;
  // The two requests differ only in kPlanShortQueue: the plain one fails on the full producer, the
  // other takes it and marks the plan with kFlagRelaxed.
  EXPECT_FALSE(production->PlanProduction(sword, nullptr, 0, nullptr, &out));
  ASSERT_TRUE(production->PlanProduction(sword, nullptr, CAIP_Production::kPlanShortQueue, nullptr, &out));
  EXPECT_EQ(PlanOf(out)->GetProducer(), full->GetRecord());
  EXPECT_EQ(PlanOf(out)->GetFlags(), CAIPlan_Produce::kFlagRelaxed);
}

TEST_F(AIProductionPart, TheOptionsOfThePlan) {
  CAIE_Producer* barracks = Producer(5, 5, 3, {kAIEcoSwordsman});
  // Each request flag turns into its own plan flag, while kFlagBound comes from no request flag:
  // it is set when the caller names the producer. The last row combines all three, to show that
  // none hides another.
  const struct {
    DWORD flags;
    bool given;
    DWORD options;
  } cases[] = {
      {0, false, 0},
      {CAIP_Production::kPlanShortQueue, false, CAIPlan_Produce::kFlagRelaxed},
      {CAIP_Production::kPlanReserve, false, CAIPlan_Produce::kFlagReserve},
      {0, true, CAIPlan_Produce::kFlagBound},
      {CAIP_Production::kPlanShortQueue | CAIP_Production::kPlanReserve, true,
       CAIPlan_Produce::kFlagRelaxed | CAIPlan_Produce::kFlagReserve | CAIPlan_Produce::kFlagBound},
  };
  for (const auto& c : cases) {
    CXxxObjectHandle out;
    ASSERT_TRUE(production->PlanProduction(sword, c.given ? barracks : nullptr, c.flags, nullptr, &out)) << c.flags;
    CAIPlan_Produce* plan = PlanOf(out);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->GetFlags(), c.options) << c.flags << " " << c.given;
    EXPECT_EQ(plan->GetProducer(), barracks->GetRecord());
    // Each case starts without the plan of the case before it.
    plan->Delete();
  }
}

}  // namespace

namespace {

class AIProductionStep : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    production = AIGetProduction(player);
    // The loop variable is a reference to the pointer, so the new element is stored in the array,
    // where TearDown and Updates find it.
    for (CAITestRoleElement*& element : elements) {
      element = AINew<CAITestRoleElement>(player);
      production->AddElement(element);
    }
  }
  void TearDown() override {
    for (CAITestRoleElement* element : elements) {
      // Taken off the part's list before it is deleted, so that the list never holds a dead
      // element; the base fixture is torn down last.
      production->RemoveElement(element);
      element->Delete();
    }
    AIEconomy::TearDown();
  }
  // The think flag is cleared again after the step, so that it is set for this one call only.
  void StepAt(DWORD clock, bool thinking) {
    player->m_dwClock = clock;
    player->m_bThinking = thinking ? 1 : 0;
    production->Step();
    player->m_bThinking = 0;
  }
  std::vector<int> Updates() const { return {elements[0]->m_iUpdates, elements[1]->m_iUpdates}; }
  CAIP_Production* production = nullptr;
  CAITestRoleElement* elements[2] = {nullptr, nullptr};
};

TEST_F(AIProductionStep, EveryProducerIsUpdatedEveryTwoSecondsInsideTheThinkOnly) {
  StepAt(500, false);
  EXPECT_EQ(Updates(), (std::vector<int>{0, 0}));
  StepAt(500, true);
  EXPECT_EQ(Updates(), (std::vector<int>{1, 1}));
  EXPECT_EQ(production->GetStepTimer().m_dwLast, 500u);
  // The counts are running totals. The first firing was at 500, so the next is due at 2500: 2499
  // is too early, and 2500 outside the think neither updates nor uses up the firing, as the same
  // time inside the think still counts. From 2500 the next is due at 4500, not 4499.
  const struct {
    DWORD clock;
    bool thinking;
    int updates;
  } cases[] = {{2499, true, 1}, {2500, false, 1}, {2500, true, 2}, {4499, true, 2}, {4500, true, 3}};
  for (const auto& c : cases) {
    StepAt(c.clock, c.thinking);
    EXPECT_EQ(Updates(), (std::vector<int>{c.updates, c.updates})) << c.clock << " " << c.thinking;
  }
}

}  // namespace
