// The production checks: the free stock with what plans hold back, the
// payment and requirement questions, the type the third race's flying
// stage is asked as, and the producer choice by distance, queue and goal.
#include <gtest/gtest.h>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIResMgr.h"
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

// A pending request of the resource manager that reserves fixed amounts.
class CReservingRequest : public CAIP, public IAIResourceReservation {
 public:
  CReservingRequest(CAIPlayer* player, const float (&amounts)[4]) {
    Attach(player, false);
    for (int i = 0; i < 4; ++i) m_af[i] = amounts[i];
  }
  CReservingRequest(const CReservingRequest& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CReservingRequest, "CReservingRequest")
  const float* GetReservedAmounts() const override { return m_af; }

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

namespace {

TEST_F(AIProduceCheck, BuildersThatCanBuildAndIdleOnesThatCanStart) {
  const SEntityType* barracks = &Type(kAIEcoBarracks);
  EXPECT_FALSE(check->HasBuilder(barracks));
  EXPECT_FALSE(check->HasIdleBuilderFor(barracks));
  // Another player's worker in the register is no builder of this one.
  Worker(5, 5, kAITestNeutralSlot);
  EXPECT_FALSE(check->HasBuilder(barracks));
  CAIE_Builder* worker = Worker(10, 10);
  EXPECT_TRUE(check->HasBuilder(barracks));
  EXPECT_TRUE(check->HasIdleBuilderFor(barracks));
  // The peasant cannot build the swordsman.
  EXPECT_FALSE(check->HasBuilder(&Type(kAIEcoSwordsman)));
  EXPECT_FALSE(check->HasIdleBuilderFor(&Type(kAIEcoSwordsman)));
  // Busy, it still can build but is not idle.
  worker->GetRecord()->ucState = 1;
  EXPECT_TRUE(check->HasBuilder(barracks));
  EXPECT_FALSE(check->HasIdleBuilderFor(barracks));
  worker->GetRecord()->ucState = 0;
  // Dead, it is not valid.
  worker->GetEntity()->DeadTime = 5;
  EXPECT_FALSE(check->HasBuilder(barracks));
  worker->GetEntity()->DeadTime = 0;
}

TEST_F(AIProduceCheck, BuildsInProgressAndPendingBuilds) {
  const SEntityType* barracks = &Type(kAIEcoBarracks);
  const SEntityType* tower = &Type(kAIEcoTower);
  EXPECT_EQ(check->IsBuildInProgress(nullptr), nullptr);
  EXPECT_EQ(check->CountBuildsInProgress(nullptr), 0u);
  EXPECT_EQ(check->CountPendingBuilds(nullptr), 0u);
  Worker(10, 10);
  SAITestEconomy::canAfford = true;
  player->NewBuildPlan(1, 0, Cell(40, 40), barracks, nullptr, 0, 0, 0, 0, 0, nullptr);
  player->NewBuildPlan(1, 0, Cell(50, 40), barracks, nullptr, 0, 0, 0, 0, 0, nullptr);
  // A production plan and a plan that holds a price build nothing.
  player->NewProducePlan(&Type(kAIEcoSwordsman), nullptr, 0, nullptr);
  Hold({1, 0, 0, 0});
  EXPECT_EQ(check->IsBuildInProgress(barracks), barracks);
  EXPECT_EQ(check->IsBuildInProgress(nullptr), barracks);
  EXPECT_EQ(check->IsBuildInProgress(tower), nullptr);
  EXPECT_EQ(check->CountBuildsInProgress(barracks), 2u);
  EXPECT_EQ(check->CountBuildsInProgress(tower), 0u);
  EXPECT_EQ(check->CountPendingBuilds(barracks), 2u);
  // The first plan's think gives its build order: an order not yet placed
  // counts beside the two plans whose buildings are not placed.
  RunNodes(1000);
  const DWORD orders = CAIP_ProduceCheck::CountPendingBuildOrders(player);
  EXPECT_GE(orders, 1u);
  EXPECT_EQ(orders, static_cast<DWORD>(Orders(eAIOrderBuild).size()));
  EXPECT_EQ(check->CountPendingBuilds(barracks), 2u + orders);
  EXPECT_EQ(check->CountPendingBuilds(tower), orders);
  // An order whose command ran is no longer pending.
  for (CAIOrder* order : Orders(eAIOrderBuild)) order->ucFlags |= kAIOrderExecuted;
  EXPECT_EQ(CAIP_ProduceCheck::CountPendingBuildOrders(player), 0u);
  EXPECT_EQ(check->CountPendingBuilds(barracks), 2u);
}

TEST_F(AIProduceCheck, CountsOverTheEquivalents) {
  const SEntityType* barracks = &Type(kAIEcoBarracks);
  const SEntityType* tower = &Type(kAIEcoTower);
  const SEntityType* hall = &Type(kAIEcoTownHall);
  Producer(10, 10, 1, {kAIEcoSwordsman});
  Producer(20, 10, 0, {kAIEcoSwordsman});
  // Without a record: the type's own count.
  EXPECT_EQ(check->CountIdleProducersOfEquivalents(barracks), 1u);
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player);
  ASSERT_NE(info, nullptr);
  // The player's spell set-up listed the tower as its own equivalent.
  info->GetTypeRecord(tower, true)->dwEquivalents = 0;
  info->AddEquivalent(tower, barracks);
  info->AddEquivalent(tower, tower);
  info->AddEquivalent(tower, hall);
  EXPECT_EQ(check->CountIdleProducersOfEquivalents(tower), 1u);
  // The goals of building plans count as owned: one barracks, two towers,
  // three halls.
  for (const SEntityType* type : {barracks, tower, tower, hall, hall, hall})
    player->NewBuildPlan(1, 0, Cell(40, 40), type, nullptr, 0, 0, 0, 0, 0, nullptr);
  const DWORD barracksOwned = player->CountOwned(barracks);
  const DWORD towerOwned = player->CountOwned(tower);
  const DWORD hallOwned = player->CountOwned(hall);
  ASSERT_EQ(towerOwned, barracksOwned + 1);
  ASSERT_EQ(hallOwned, barracksOwned + 2);
  EXPECT_EQ(check->CountOwnOfEquivalents(tower, nullptr), barracksOwned + towerOwned + hallOwned);
  EXPECT_EQ(check->CountOwnOfEquivalents(tower, tower), towerOwned + hallOwned);
  EXPECT_EQ(check->CountOwnOfEquivalents(tower, hall), hallOwned);
  EXPECT_EQ(check->CountOwnOfEquivalents(tower, &Type(kAIEcoPeasant)), 0u);
  EXPECT_EQ(check->CountOwnOfEquivalents(hall, nullptr), hallOwned);
}

}  // namespace

namespace {

TEST_F(AIProduceCheck, ThePendingRequestsReduceTheFreeStock) {
  const float stock[4] = {100, 50, 0, 10};
  for (int i = 0; i < 4; ++i) SAITestEconomy::stock[i] = stock[i];
  CAIP_ResMgr* manager = AIGetResMgr(player);
  ASSERT_NE(manager, nullptr);
  const float first[4] = {25, 0, 0, 12};
  const float second[4] = {5, 10, 0, 0};
  manager->AddRequest(AINew<CReservingRequest>(player, player, first));
  manager->AddRequest(AINew<CReservingRequest>(player, player, second));
  // An element of the chain that reserves nothing counts nothing.
  manager->AddRequest(AINew<CAIP>(player));
  Hold({10, 0, 0, 0});
  EXPECT_EQ(manager->GetRequestedAmount(0), 30.0f);
  EXPECT_EQ(manager->GetRequestedAmount(4), 0.0f);
  EXPECT_EQ(check->FreeStock(0), 60.0f);
  EXPECT_EQ(check->FreeStock(1), 40.0f);
  EXPECT_EQ(check->FreeStock(3), -2.0f);
  float four[4];
  check->FreeStock4(four);
  EXPECT_EQ(four[3], 0.0f);
  const float fits[4] = {60, 40, 0, 0};
  const float over[4] = {61, 0, 0, 0};
  EXPECT_TRUE(check->CanAffordCost(fits, false));
  EXPECT_FALSE(check->CanAffordCost(over, false));
  // The bare stock when the reservations are ignored.
  EXPECT_TRUE(check->CanAffordCost(over, true));
}

}  // namespace
