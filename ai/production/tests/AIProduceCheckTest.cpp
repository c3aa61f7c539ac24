// The production checks: the free stock with what plans hold back, the
// payment and requirement questions, the type the third race's flying
// stage is asked as, and the producer choice by distance, queue and goal.
#include <gtest/gtest.h>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIProduceCheck.h"
#include "gamedata/entities/ConstructionShells.h"

namespace {

// A plan that holds back a fixed price.
class CHoldingPlan : public CAIPlan {
 public:
  CHoldingPlan(CAIPlayer* player, const float (&cost)[4]) {
    InitThink(player, 0);
    for (int i = 0; i < 4; ++i) m_af[i] = cost[i];
  }
  CHoldingPlan(const CHoldingPlan& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CHoldingPlan, "CHoldingPlan")
  bool GetReservedCost(float cost[4]) const override {
    for (int i = 0; i < 4; ++i) cost[i] = m_af[i];
    return true;
  }

 private:
  float m_af[4];
};

BYTE g_ucRequirement = 1;
int g_nRequirementRuns = 0;
BYTE CountedRequirement(_TgActElement*) {
  ++g_nRequirementRuns;
  return g_ucRequirement;
}

class AIProduceCheck : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    // The distance table from the exact square-root tables.
    InitFastMathTables();
    InitDistanceTable();
    check = AIEnsureProduceCheck(player);
    g_ucRequirement = 1;
    g_nRequirementRuns = 0;
    AISetRequirementRun(&CountedRequirement);
  }
  void TearDown() override {
    AISetRequirementRun(nullptr);
    AIEconomy::TearDown();
  }
  void Hold(const float (&cost)[4]) {
    player->AddThinkNode(AINew<CHoldingPlan>(player, player, cost));
  }
  SEntityType& Type(DWORD id) { return world.TypeOf(id); }
  void ProduceCost(DWORD id, const float (&cost)[4]) {
    if (!Type(id).OnProduceShell) Type(id).OnProduceShell = std::make_unique<OnProduceShell>();
    for (int i = 0; i < 4; ++i) Type(id).OnProduceShell->resources.af[i] = cost[i];
  }
  void BuildCost(DWORD id, const float (&cost)[4]) {
    if (!Type(id).OnBuildShell) Type(id).OnBuildShell = std::make_unique<OnBuildShell>();
    for (int i = 0; i < 4; ++i) Type(id).OnBuildShell->resources.af[i] = cost[i];
  }

  CAIP_ProduceCheck* check = nullptr;
};

TEST_F(AIProduceCheck, FreeStockSubtractsWhatPlansHoldBack) {
  const float stock[4] = {100, 50, 0, 10};
  for (int i = 0; i < 4; ++i) SAITestEconomy::stock[i] = stock[i];
  Hold({30, 60, 0, 0});
  Hold({10, 0, 0, 4});
  EXPECT_EQ(check->FreeStock(0), 60.0f);
  EXPECT_EQ(check->FreeStock(1), -10.0f);
  EXPECT_EQ(check->FreeStock(3), 6.0f);
  EXPECT_EQ(check->FreeStock(4), 0.0f);
  EXPECT_EQ(check->FreeStock(-1), 0.0f);
  float four[4];
  check->FreeStock4(four);
  EXPECT_EQ(four[0], 60.0f);
  EXPECT_EQ(four[1], 0.0f);
  EXPECT_EQ(four[3], 6.0f);

  const struct {
    float cost[4];
    bool ignoreHeld, affordable;
  } cases[] = {
      {{60, 0, 0, 0}, false, true},  {{61, 0, 0, 0}, false, false}, {{61, 0, 0, 0}, true, true},
      {{0, 1, 0, 0}, false, false},  {{0, 50, 0, 0}, true, true},   {{0, 0, 0, 0}, false, true},
      {{0, 0, 0, 7}, false, false},  {{0, 0, 1, 0}, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check->CanAffordCost(c.cost, c.ignoreHeld), c.affordable)
        << c.cost[0] << " " << c.cost[1] << " " << c.cost[3] << " " << c.ignoreHeld;
}

TEST_F(AIProduceCheck, ThePriceOfABuildingOrAUnit) {
  SAITestEconomy::stock[0] = 20;
  Type(kAIEcoBarracks).OnBuildShell.reset();
  EXPECT_FALSE(check->CanAffordBuild(&Type(kAIEcoBarracks), true));
  EXPECT_FALSE(check->HasEnoughForBuild(&Type(kAIEcoBarracks), 0));
  BuildCost(kAIEcoBarracks, {20, 0, 0, 0});
  EXPECT_TRUE(check->CanAffordBuild(&Type(kAIEcoBarracks), false));
  Hold({1, 0, 0, 0});
  EXPECT_FALSE(check->CanAffordBuild(&Type(kAIEcoBarracks), false));
  EXPECT_TRUE(check->CanAffordBuild(&Type(kAIEcoBarracks), true));
  EXPECT_FALSE(check->HasEnoughForBuild(&Type(kAIEcoBarracks), 0));
  // A cost of 0 is always enough, whatever the stock.
  EXPECT_TRUE(check->HasEnoughForBuild(&Type(kAIEcoBarracks), 1));
  ProduceCost(kAIEcoSwordsman, {0, 5, 0, 0});
  EXPECT_TRUE(check->HasEnoughForProduce(&Type(kAIEcoSwordsman), 0));
  EXPECT_FALSE(check->HasEnoughForProduce(&Type(kAIEcoSwordsman), 1));
  EXPECT_FALSE(check->HasEnoughForProduce(&Type(kAIEcoSwordsman), 4));
}

TEST_F(AIProduceCheck, TheFlyingStageIsAskedAsItsBaseStage) {
  const SEntityType* glider = &Type(kAIFlyingStageId);
  EXPECT_EQ(AISubstituteCheckType(player, glider, false), &Type(kAIFlyingBaseId));
  EXPECT_EQ(AISubstituteCheckType(player, glider, true), &Type(kAIFlyingRequirementId));
  EXPECT_EQ(AISubstituteCheckType(player, &Type(kAIEcoPeasant), false), &Type(kAIEcoPeasant));
  EXPECT_EQ(AISubstituteCheckType(player, nullptr, false), nullptr);
  // The checks read the base stage's price, not the flyer's.
  SAITestEconomy::stock[0] = 10;
  ProduceCost(kAIFlyingStageId, {99, 0, 0, 0});
  ProduceCost(kAIFlyingBaseId, {10, 0, 0, 0});
  EXPECT_TRUE(check->CanAffordProduce(glider, false));
  EXPECT_TRUE(check->HasEnoughForProduce(glider, 0));
  ProduceCost(kAIFlyingBaseId, {11, 0, 0, 0});
  EXPECT_FALSE(check->CanAffordProduce(glider, false));
  // The requirement runs the stage type's chain only.
  ProduceCost(kAIFlyingRequirementId, {0, 0, 0, 0});
  Type(kAIFlyingRequirementId).OnProduceShell->pTg_Condition.pChain = nullptr;
  g_ucRequirement = 0;
  EXPECT_TRUE(check->MeetsProduceRequirements(glider));
  EXPECT_EQ(g_nRequirementRuns, 0);
}

TEST_F(AIProduceCheck, RequirementsRunOnlyWhenAChainIsThere) {
  Type(kAIEcoBarracks).OnBuildShell.reset();
  g_ucRequirement = 0;
  EXPECT_TRUE(check->MeetsBuildRequirements(&Type(kAIEcoBarracks)));
  BuildCost(kAIEcoBarracks, {0, 0, 0, 0});
  EXPECT_TRUE(check->MeetsBuildRequirements(&Type(kAIEcoBarracks)));
  EXPECT_EQ(g_nRequirementRuns, 0);
}

TEST_F(AIProduceCheck, ProducersByTheirRoomAndGoal) {
  EXPECT_FALSE(check->HasProducer(&Type(kAIEcoSwordsman)));
  CAIE_Producer* full = Producer(10, 10, 0, {kAIEcoSwordsman});
  EXPECT_TRUE(check->HasProducer(&Type(kAIEcoSwordsman)));
  EXPECT_FALSE(check->HasFreeProducer(&Type(kAIEcoSwordsman), 0, false, false));
  EXPECT_EQ(check->CountIdleProducersOfType(&Type(kAIEcoBarracks)), 0u);
  CAIE_Producer* room = Producer(20, 10, 1, {kAIEcoSwordsman});
  EXPECT_TRUE(check->HasFreeProducer(&Type(kAIEcoSwordsman), 0, false, false));
  EXPECT_EQ(check->CountIdleProducersOfType(&Type(kAIEcoBarracks)), 1u);
  room->SetDedicatedType(kAIEcoPeasant);
  EXPECT_FALSE(check->HasFreeProducer(&Type(kAIEcoSwordsman), 0, false, false));
  room->SetDedicatedType(0);
  full->SetDedicatedType(kAIEcoSwordsman);
  EXPECT_FALSE(check->HasFreeProducer(&Type(kAIEcoSwordsman), kAIEcoSwordsman, false, false));
  EXPECT_TRUE(check->HasFreeProducer(&Type(kAIEcoSwordsman), 0, false, false));
  EXPECT_FALSE(check->HasProducer(&Type(kAIEcoPeasant)));
}

TEST_F(AIProduceCheck, FindProducerByDistanceQueueAndGoal) {
  const SEntityType* sword = &Type(kAIEcoSwordsman);
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), 0, 0, false), nullptr);
  CAIE_Producer* near = Producer(10, 0, 1, {kAIEcoSwordsman});
  CAIE_Producer* far = Producer(45, 0, 1, {kAIEcoSwordsman});
  CAIE_Producer* farther = Producer(60, 0, 1, {kAIEcoSwordsman});
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), 0, 0, false), near->GetEntity());
  // A busy near producer: a farther one up to 40 cells more wins by its
  // shorter queue, but only when short queues are preferred.
  SAITestEconomy::producers[near->GetEntity()] = {0, 1, 5000.0f, {kAIEcoSwordsman}};
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), 0, 0, false), far->GetEntity());
  SAITestEconomy::producers[near->GetEntity()].freePlaces = 0;
  SAITestEconomy::producers[far->GetEntity()] = {0, 1, 1000.0f, {kAIEcoSwordsman}};
  SAITestEconomy::producers[farther->GetEntity()] = {0, 1, 2000.0f, {kAIEcoSwordsman}};
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), 0, 0, true), far->GetEntity());
  // More than 2 entries never; another goal never.
  SAITestEconomy::producers[far->GetEntity()].queued = 3;
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), 0, 0, true), near->GetEntity());
  near->SetDedicatedType(kAIEcoSwordsman);
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), 0, kAIEcoSwordsman, true), near->GetEntity());
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), 0, kAIEcoPeasant, true), nullptr);
  // The kind filter names the producer's type.
  EXPECT_EQ(check->FindProducer(sword, Cell(0, 0), kAIEcoTownHall, 0, true), nullptr);
}

TEST_F(AIProduceCheck, TheSecondRacesSkippedProducerIsNeverChosen) {
  CAIE_Producer* producer = Producer(10, 0, 1, {kAIEcoSwordsman});
  const SEntityType* own = producer->GetEntity()->pType;
  SEntityType skipped;
  skipped.etiIndex = own->etiIndex;
  skipped.etiIndex.dwUniqueId = kAISkippedProducerId;
  producer->GetEntity()->pType = &skipped;
  EXPECT_EQ(check->FindProducer(&Type(kAIEcoSwordsman), Cell(0, 0), 0, 0, true), nullptr);
  producer->GetEntity()->pType = own;
  EXPECT_EQ(check->FindProducer(&Type(kAIEcoSwordsman), Cell(0, 0), 0, 0, true), producer->GetEntity());
}

TEST_F(AIProduceCheck, DistancesPastTheTableCountItsLargestEntry) {
  const float edge = AIClampedTableDistance(kDistanceTableSide - 1, kDistanceTableSide - 1);
  EXPECT_EQ(AIClampedTableDistance(kDistanceTableSide, kDistanceTableSide), edge);
  EXPECT_EQ(AIClampedTableDistance(-40000, 40000), edge);
  EXPECT_EQ(AIClampedTableDistance(kDistanceTableSide, 0), AIClampedTableDistance(kDistanceTableSide - 1, 0));
  EXPECT_EQ(AIClampedTableDistance(5000, -2), g_DistanceTable[2 * kDistanceTableSide + kDistanceTableSide - 1]);
  EXPECT_EQ(AIClampedTableDistance(-3, 4), g_DistanceTable[4 * kDistanceTableSide + 3]);
  EXPECT_EQ(AIClampedTableDistance(-3, 4), 5.0f);
}

}  // namespace
