// The production queue: the weighted choice and its minimums, maximums,
// share and strength limits, the check flags, the item operations, and the
// saved record (a hand-made one read and written back, bad counts and
// types refused); the campaign production tactic's think and debug text.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// A module producing a type for a queue (its goal), in the think nodes
// when asked.
class CQueueGoalModule : public CAITactics {
 public:
  CQueueGoalModule(CAIPlayer* player, const SEntityType* goal, const char* name = "CAITactics")
      : m_pGoal(goal), m_pszName(name) {
    InitThink(player, 1000);
  }
  static const char* AIClassName() { return "CAITactics"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CQueueGoalModule)); }
  _VirtualStruct* Clone() const override { return nullptr; }
  const char* GetClassName() const override { return m_pszName; }
  const SEntityType* GetGoalType() const override { return m_pGoal; }
  const SEntityType* m_pGoal;
  const char* m_pszName;
};

// A campaign production whose orders the test answers.
class CTestCampaignProduce : public CAITactics_Campaign_Produce1 {
 public:
  using CAITactics_Campaign_Produce1::CAITactics_Campaign_Produce1;
  bool OrderUnit(const SEntityType* type, CAIP_Army*) override {
    m_Ordered.push_back(type);
    return m_bPlaces;
  }
  std::vector<const SEntityType*> m_Ordered;
  bool m_bPlaces = true;
};

BYTE g_ucQueueRequirement = 1;
BYTE QueueRequirement(_TgActElement*) { return g_ucQueueRequirement; }

constexpr DWORD kQueueA = kAIEcoSwordsman;
constexpr DWORD kQueueB = 22;  // the ranger

class AIProduceQueueTest : public AIStrategyTest {
 protected:
  void SetUp() override {
    AIStrategyTest::SetUp();
    g_ucQueueRequirement = 1;
    AISetRequirementRun(&QueueRequirement);
  }
  void TearDown() override {
    AISetRequirementRun(nullptr);
    AIStrategyTest::TearDown();
  }
  void Alive(DWORD id, WORD count) {
    std::vector<WORD>& counters = g_aPlayerRecords[kAITestSlot].awTypeCounters;
    const std::size_t at = static_cast<std::size_t>(CAITestWorld::IndexOf(id)) * kTypeCounterCount;
    if (counters.size() <= at) counters.resize(at + kTypeCounterCount);
    counters[at + kTypeCounterAlive] = count;
  }
  void ProduceCost(DWORD id, float resource3, float resource0 = 0.0f) {
    SEntityType& type = world.TypeOf(id);
    if (!type.OnProduceShell) type.OnProduceShell = std::make_unique<OnProduceShell>();
    type.OnProduceShell->resources.af[0] = resource0;
    type.OnProduceShell->resources.af[3] = resource3;
  }
  CAIProduceQueue* Queue(DWORD flags, CAIP_Army* army = nullptr, float limit = 0.0f) {
    auto* queue = AINew<CAIProduceQueue>(player, player, flags, army, limit);
    m_Owned.push_back(queue);
    return queue;
  }
  void TearDownQueues() {
    for (CAIProduceQueue* queue : m_Owned) queue->Delete();
    m_Owned.clear();
  }
  std::vector<CAIProduceQueue*> m_Owned;
};

TEST_F(AIProduceQueueTest, TheWeightedChoiceFollowsTheSharesAndKeepsTheEarlierOfEqualScores) {
  CAIProduceQueue* queue = Queue(0);
  queue->SetItem(T(kQueueA), 3.0f, 0, 0.0f, 0, 0);
  queue->SetItem(T(kQueueB), 1.0f, 0, 0.0f, 0, 0);
  // Empty: 0.75 against 0.25.
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueA));
  // Three A: 0.75 against 1.0.
  Alive(kQueueA, 3);
  EXPECT_EQ(queue->CountType(nullptr), 3u);
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueB));
  // Equal weights and counts: the earlier item stays.
  CAIProduceQueue* equal = Queue(0);
  Alive(kQueueA, 1);
  Alive(kQueueB, 1);
  equal->SetItem(T(kQueueB), 1.0f, 0, 0.0f, 0, 0);
  equal->SetItem(T(kQueueA), 1.0f, 0, 0.0f, 0, 0);
  EXPECT_EQ(equal->ChooseNextType(false), T(kQueueB));
  // No weight and no minimum: nothing.
  CAIProduceQueue* none = Queue(0);
  none->SetMinimum(T(kQueueA), 0);
  EXPECT_EQ(none->GetItemCount(), 1u);
  EXPECT_EQ(none->ChooseNextType(false), nullptr);
  TearDownQueues();
}

TEST_F(AIProduceQueueTest, AMinimumComesFirstUntilUnitsAndProducersReachIt) {
  CAIProduceQueue* queue = Queue(0);
  queue->SetItem(T(kQueueA), 1.0f, 0, 0.0f, 0, 0);
  queue->SetItem(T(kQueueB), 0.0f, 0, 0.0f, 2, 0);
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueB));
  Alive(kQueueB, 1);
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueB));
  // A producer working for the queue counts as the second one.
  auto* producing = AINew<CQueueGoalModule>(player, player, T(kQueueB));
  queue->AddProducer(producing);
  EXPECT_EQ(queue->CountType(T(kQueueB)), 2u);
  EXPECT_EQ(queue->CountType(T(kQueueB), true), 1u);
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueA));
  // The producer gone, the minimum is short again.
  producing->Delete();
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueB));
  TearDownQueues();
}

TEST_F(AIProduceQueueTest, MaximumsAndShareLimitsStopATypeAtTheirLimit) {
  CAIProduceQueue* queue = Queue(0);
  queue->SetItem(T(kQueueA), 9.0f, 0, 0.0f, 0, 2);
  queue->SetItem(T(kQueueB), 1.0f, 0, 0.0f, 0, 0);
  Alive(kQueueA, 1);
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueA));
  Alive(kQueueA, 2);
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueB));
  // A share limit of 30: chosen at 20 %, not at 30 %.
  CAIProduceQueue* shares = Queue(0);
  shares->SetItem(T(kQueueA), 1.0f, 0, 30.0f, 0, 0);
  shares->SetItem(T(kQueueB), 1.0f, 0, 0.0f, 0, 0);
  Alive(kQueueA, 2);
  Alive(kQueueB, 8);
  EXPECT_FLOAT_EQ(shares->GetSharePercent(T(kQueueA), 0), 20.0f);
  EXPECT_EQ(shares->ChooseNextType(false), T(kQueueA));
  Alive(kQueueA, 3);
  Alive(kQueueB, 7);
  EXPECT_EQ(shares->ChooseNextType(false), T(kQueueB));
  TearDownQueues();
}

// The count of all the force types walks the think nodes once for all the
// types: it gives what the player's own counts give type by type (the goal
// modules counted in and out again, the counts' 16 bits wrapping alike),
// and the share it feeds follows the goals' changes between choices.
TEST_F(AIProduceQueueTest, TheCountOfAllTypesIsTheSumOfThePlayersOwnCounts) {
  CAIProduceQueue* queue = Queue(0);
  // The two force types of the table, type by type.
  auto byType = [&] {
    DWORD sum = 0;
    for (const DWORD id : {kQueueA, kQueueB})
      sum += static_cast<DWORD>(player->CountOwned(T(id))) - player->CountOwnedGoals(T(id));
    return sum;
  };
  struct SCase {
    WORD a;
    WORD b;
    int goalsA;
    int goalsB;
    DWORD expected;
  };
  const SCase cases[] = {
      {0, 0, 0, 0, 0u},
      {3, 0, 0, 0, 3u},
      {3, 4, 1, 0, 7u},
      {3, 4, 2, 1, 7u},
      {0, 5, 1, 2, 5u},
      // 65,535 and a goal: the player's count wraps to 0, less the goal.
      {65535, 0, 1, 0, 0xFFFFFFFFu},
      // Just below the wrap, and at it without a goal.
      {65534, 0, 1, 0, 65534u},
      {65535, 0, 0, 0, 65535u},
      {65533, 1, 1, 1, 65534u},
  };
  for (const SCase& c : cases) {
    Alive(kQueueA, c.a);
    Alive(kQueueB, c.b);
    std::vector<CQueueGoalModule*> goals;
    for (int i = 0; i < c.goalsA; ++i) goals.push_back(AINew<CQueueGoalModule>(player, player, T(kQueueA)));
    for (int i = 0; i < c.goalsB; ++i) goals.push_back(AINew<CQueueGoalModule>(player, player, T(kQueueB)));
    // Thinking, the modules are the player's goals.
    for (CQueueGoalModule* goal : goals) goal->Activate();
    EXPECT_EQ(player->CountOwnedGoals(T(kQueueA)), c.goalsA);
    EXPECT_EQ(player->CountOwnedGoals(T(kQueueB)), c.goalsB);
    EXPECT_EQ(queue->CountType(nullptr), c.expected) << c.a << " " << c.b << " " << c.goalsA << " " << c.goalsB;
    EXPECT_EQ(queue->CountType(nullptr), byType()) << c.a << " " << c.b;
    for (CQueueGoalModule* goal : goals) goal->Delete();
  }
  // A share limit of 30 over choices: the count of the choice is its own.
  CAIProduceQueue* shares = Queue(0);
  shares->SetItem(T(kQueueA), 1.0f, 0, 30.0f, 0, 0);
  shares->SetItem(T(kQueueB), 1.0f, 0, 0.0f, 0, 0);
  Alive(kQueueA, 3);
  Alive(kQueueB, 7);
  EXPECT_EQ(shares->ChooseNextType(false), T(kQueueB));
  Alive(kQueueB, 8);
  EXPECT_EQ(shares->ChooseNextType(false), T(kQueueA));
  TearDownQueues();
}

TEST_F(AIProduceQueueTest, AStrengthLimitReachedWithPendingUnitsChoosesNothing) {
  CAIP_Military* military = AIEnsureMilitary(player);
  CAIP_Army* army = military->CreateArmy("Queue army");
  ProduceCost(kQueueA, 0.0f, 100.0f);
  CAIProduceQueue* queue = Queue(0, army, 100.0f);
  queue->SetItem(T(kQueueA), 1.0f, 0, 0.0f, 0, 0);
  EXPECT_EQ(queue->GetStrength(), 0.0f);
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueA));
  auto* producing = AINew<CQueueGoalModule>(player, player, T(kQueueA));
  queue->AddProducer(producing);
  EXPECT_EQ(queue->GetStrength(), 100.0f);
  EXPECT_EQ(queue->ChooseNextType(false), nullptr);
  queue->m_fStrengthLimit = 100.5f;
  EXPECT_EQ(queue->ChooseNextType(false), T(kQueueA));
  producing->Delete();
  TearDownQueues();
}

TEST_F(AIProduceQueueTest, SetItemRemovesWithAllZeroAndStoresNoShareLimitForZero) {
  CAIProduceQueue* queue = Queue(0);
  queue->SetItem(T(kQueueA), 0.0f, 0, 0.0f, 0, 0);
  EXPECT_EQ(queue->GetItemCount(), 0u);
  queue->SetItem(T(kQueueA), 2.0f, 3, 0.0f, 1, 4);
  ASSERT_EQ(queue->GetItemCount(), 1u);
  EXPECT_EQ(queue->FirstItem()->m_fShareLimit, 101.0f);
  EXPECT_EQ(queue->FirstItem()->m_dwFlags, 3u);
  queue->DisableType(T(kQueueA));
  EXPECT_EQ(queue->ChooseNextType(false), nullptr);
  queue->SetItem(T(kQueueA), 2.0f, 0, 50.0f, 1, 4);
  EXPECT_EQ(queue->FirstItem()->m_bEnabled, 1);
  EXPECT_EQ(queue->FirstItem()->m_fShareLimit, 50.0f);
  queue->SetItem(T(kQueueB), 0.0f, 0, 0.0f, 0, 0);
  EXPECT_EQ(queue->GetItemCount(), 1u);
  queue->SetItem(T(kQueueA), 0.0f, 0, 0.0f, 0, 0);
  EXPECT_EQ(queue->GetItemCount(), 0u);
  // Counts and minimums.
  queue->SetCount(T(kQueueB), 3);
  EXPECT_EQ(queue->GetMinimum(T(kQueueB)), 3);
  EXPECT_EQ(queue->FirstItem()->m_lMaximum, 3);
  EXPECT_EQ(queue->FirstItem()->m_fWeight, 0.0f);
  queue->SetCount(T(kQueueB), 0);
  EXPECT_EQ(queue->GetItemCount(), 0u);
  EXPECT_EQ(queue->GetMinimum(T(kQueueB)), 0);
  TearDownQueues();
}

TEST_F(AIProduceQueueTest, TheCheckFlagsAndTheLowResourceFlag) {
  // Flag 0x20: nothing while a production plan thinks.
  CAIProduceQueue* waiting = Queue(CAIProduceQueue::kWaitForProducePlan);
  waiting->SetItem(T(kQueueA), 1.0f, 0, 0.0f, 0, 0);
  auto* plan = AINew<CQueueGoalModule>(player, player, T(kQueueA), "CAIPlan_Produce");
  EXPECT_EQ(waiting->ChooseNextType(false), T(kQueueA));
  plan->Activate();
  EXPECT_EQ(waiting->ChooseNextType(false), nullptr);
  plan->Delete();
  EXPECT_EQ(waiting->ChooseNextType(false), T(kQueueA));
  // Flag 0x08: a producer must exist; flag 0x02: the requirements.
  CAIProduceQueue* checked = Queue(CAIProduceQueue::kCheckProducer | CAIProduceQueue::kCheckRequirements);
  checked->SetItem(T(kQueueA), 1.0f, 0, 0.0f, 0, 0);
  EXPECT_EQ(checked->ChooseNextType(false), nullptr);
  Producer(20, 20, 1, {kQueueA, kQueueB});
  EXPECT_EQ(checked->ChooseNextType(false), T(kQueueA));
  ProduceCost(kQueueA, 0.0f);
  static int s_Chain = 0;
  world.TypeOf(kQueueA).OnProduceShell->pTg_Condition.pChain = reinterpret_cast<_TgActionChain*>(&s_Chain);
  g_ucQueueRequirement = 0;
  EXPECT_EQ(checked->ChooseNextType(false), nullptr);
  g_ucQueueRequirement = 1;
  world.TypeOf(kQueueA).OnProduceShell->pTg_Condition.pChain = nullptr;
  // Flag 0x01: below the largest resource-3 cost the queue is low, and an
  // item with bit 1 waits.
  ProduceCost(kQueueA, 50.0f);
  CAIProduceQueue* low = Queue(CAIProduceQueue::kLargestCosts);
  low->SetItem(T(kQueueA), 3.0f, CAIProduceQueue::kItemNotWhileLow, 0.0f, 0, 0);
  low->SetItem(T(kQueueB), 1.0f, 0, 0.0f, 0, 0);
  SAITestEconomy::stock[3] = 49.0f;
  EXPECT_EQ(low->ChooseNextType(false), T(kQueueB));
  EXPECT_TRUE(low->IsLowOnResource());
  EXPECT_EQ(low->m_afLargestCost[3], 50.0f);
  SAITestEconomy::stock[3] = 50.0f;
  EXPECT_EQ(low->ChooseNextType(false), T(kQueueA));
  EXPECT_FALSE(low->IsLowOnResource());
  // Flag 0x10 with the clear option: this choice checks, the next does not.
  CAIProduceQueue* afford = Queue(CAIProduceQueue::kCheckAfford);
  afford->SetItem(T(kQueueA), 1.0f, 0, 0.0f, 0, 0);
  SAITestEconomy::stock[3] = 0.0f;
  EXPECT_EQ(afford->ChooseNextType(true), nullptr);
  EXPECT_EQ(afford->GetFlags() & CAIProduceQueue::kCheckAfford, 0u);
  EXPECT_EQ(afford->ChooseNextType(false), T(kQueueA));
  TearDownQueues();
}

class AIProduceQueueSave : public AIProduceQueueTest {
 protected:
  std::vector<BYTE> Hand(DWORD typeId, DWORD count, float share) {
    m_dwChecks = 0;
    std::vector<BYTE> out;
    U32(out, ClassId("CAIProduceQueue"));
    Check(out);
    U32(out, 40);  // its id
    Check(out);
    Check(out);  // the entity-id heap: no entries
    U32(out, 0);
    Check(out);
    U32(out, 0);  // no army
    U32(out, 0x13);
    F32(out, 250.0f);
    out.push_back(1);
    for (float cost : {1.0f, 2.0f, 0.0f, 4.0f}) F32(out, cost);
    U32(out, ClassId("CAIChain"));
    U32(out, count);
    for (DWORD i = 0; i < 1; ++i) {
      U32(out, ClassId("CAIProduceQueue::CNode"));
      U32(out, typeId);
      F32(out, 3.0f);
      F32(out, share);
      U32(out, 2);
      out.push_back(1);
      U32(out, 1);
      U32(out, 5);
    }
    U32(out, ClassId("CAIChain"));  // the producers: none
    U32(out, 0);
    return out;
  }
};

TEST_F(AIProduceQueueSave, AHandMadeQueueLoadsAndWritesBackTheSameBytes) {
  player->GetObjectIdTable().nextId = 100;
  DWORD code = 0;
  auto* queue = LoadAs<CAIProduceQueue>(Hand(kQueueA, 1, 101.0f), &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->GetHandle().id, 40u);
  EXPECT_EQ(queue->GetFlags(), 0x13u);
  EXPECT_EQ(queue->m_fStrengthLimit, 250.0f);
  EXPECT_TRUE(queue->IsLowOnResource());
  EXPECT_EQ(queue->m_afLargestCost[3], 4.0f);
  ASSERT_EQ(queue->GetItemCount(), 1u);
  const CAIProduceQueue::CNode* node = queue->FirstItem();
  EXPECT_EQ(node->m_pType, T(kQueueA));
  EXPECT_EQ(node->m_fWeight, 3.0f);
  EXPECT_EQ(node->m_fShareLimit, 101.0f);
  EXPECT_EQ(node->m_dwFlags, 2u);
  EXPECT_EQ(node->m_lMinimum, 1);
  EXPECT_EQ(node->m_lMaximum, 5);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { queue->Serialize(s); }), Hand(kQueueA, 1, 101.0f));
  queue->Delete();
}

TEST_F(AIProduceQueueSave, BadCountsAndTypesAreRefused) {
  player->GetObjectIdTable().nextId = 100;
  DWORD code = 0;
  // An item count beyond the bytes left.
  EXPECT_EQ(LoadAs<CAIProduceQueue>(Hand(kQueueA, 2, 101.0f), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  EXPECT_EQ(LoadAs<CAIProduceQueue>(Hand(kQueueA, 0xFFFF, 101.0f), &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  // A type id the game data does not hold.
  EXPECT_EQ(LoadAs<CAIProduceQueue>(Hand(4242, 1, 101.0f), &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  // Cut short inside the item.
  std::vector<BYTE> cut = Hand(kQueueA, 1, 101.0f);
  cut.resize(cut.size() - 12);
  EXPECT_EQ(LoadAs<CAIProduceQueue>(cut, &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST_F(AIProduceQueueTest, ACopyHasTheItemsAndAHandleOfItsOwn) {
  CAIProduceQueue* queue = Queue(CAIProduceQueue::kCheckProducer);
  queue->SetItem(T(kQueueA), 2.0f, 0, 40.0f, 1, 3);
  auto* copy = dynamic_cast<CAIProduceQueue*>(queue->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetHandle().id, queue->GetHandle().id);
  ASSERT_EQ(copy->GetItemCount(), 1u);
  EXPECT_NE(copy->FirstItem(), queue->FirstItem());
  EXPECT_EQ(copy->FirstItem()->m_fShareLimit, 40.0f);
  EXPECT_EQ(copy->GetFlags(), CAIProduceQueue::kCheckProducer);
  copy->Delete();
  TearDownQueues();
}

// ---- The campaign production.

class AICampaignProduceTest : public AIProduceQueueTest {
 protected:
  // Bases holding the resource-0 amount.
  void BaseWith(float gold) {
    if (bases->GetBases().empty()) bases->CreateBase("Main", Cell(20, 20), 0);
    Source(22, 22, 0, gold);
  }
};

// The bases' amount of a kind sums that kind's sources within the base
// reach alone: sources of other kinds and sources far from every base add
// nothing.
TEST_F(AICampaignProduceTest, TheBasesAmountCountsOnlyNearSourcesOfTheKindAsked) {
  EXPECT_EQ(AIBaseResourceAmount(player, 0), 0.0f);
  BaseWith(600.0f);
  Source(23, 23, 1, 5000.0f);
  Source(21, 23, 3, 70.0f);
  Source(60, 60, 0, 4000.0f);
  const struct {
    LONG kind;
    float amount;
  } cases[] = {{0, 600.0f}, {1, 5000.0f}, {3, 70.0f}, {2, 0.0f}};
  for (const auto& c : cases) EXPECT_EQ(AIBaseResourceAmount(player, c.kind), c.amount) << c.kind;
}

TEST_F(AICampaignProduceTest, NothingUntilTheBasesHoldEnoughOrWhileSwitchedOff) {
  auto* tactic = AINew<CTestCampaignProduce>(player, player, nullptr, nullptr);
  ASSERT_NE(tactic->GetQueue(), nullptr);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 500u);
  SAITestEconomy::stock[0] = 500.0f;
  tactic->AddProduction(T(kQueueA), 1.0f);
  tactic->Think();
  EXPECT_TRUE(tactic->m_Ordered.empty());
  BaseWith(999.0f);
  tactic->Think();
  EXPECT_TRUE(tactic->m_Ordered.empty());
  BaseWith(1.0f);
  EXPECT_EQ(AIBaseResourceAmount(player, 0), 1000.0f);
  tactic->SetActive(false);
  tactic->Think();
  EXPECT_TRUE(tactic->m_Ordered.empty());
  tactic->SetActive(true);
  tactic->Think();
  EXPECT_EQ(tactic->m_Ordered, (std::vector<const SEntityType*>{T(kQueueA)}));
  EXPECT_EQ(tactic->GetCurrentType(), nullptr);
  tactic->Delete();
}

TEST_F(AICampaignProduceTest, TheCurrentTypeIsKeptUntilOrderedOrItsProducerIsGone) {
  auto* tactic = AINew<CTestCampaignProduce>(player, player, nullptr, nullptr);
  BaseWith(2000.0f);
  SAITestEconomy::stock[0] = 500.0f;
  CAIE_Producer* barracks = Producer(30, 30, 1, {kQueueA, kQueueB});
  tactic->AddProduction(T(kQueueA), 1.0f);
  tactic->m_bPlaces = false;
  tactic->Think();
  EXPECT_EQ(tactic->GetCurrentType(), T(kQueueA));
  // B would win now, but A stays while its producer stands.
  tactic->AddProduction(T(kQueueB), 100.0f);
  tactic->Think();
  EXPECT_EQ(tactic->GetCurrentType(), T(kQueueA));
  char text[128];
  tactic->GetDebugText(text, sizeof(text));
  EXPECT_STREQ(text, "Res:   Prod Active:Swordsman  ");
  tactic->SetActive(false);
  tactic->GetDebugText(text, sizeof(text));
  EXPECT_STREQ(text, "Res:   Prod Disabled:Swordsman  ");
  tactic->SetActive(true);
  // Without a producer the choice is made again.
  SAITestEconomy::producers[barracks->GetEntity()].makes = {kQueueB};
  tactic->Think();
  EXPECT_EQ(tactic->GetCurrentType(), T(kQueueB));
  tactic->m_bPlaces = true;
  tactic->Think();
  EXPECT_EQ(tactic->GetCurrentType(), nullptr);
  // Disabling the current type forgets it.
  tactic->m_bPlaces = false;
  tactic->Think();
  tactic->DisableType(tactic->GetCurrentType());
  EXPECT_EQ(tactic->GetCurrentType(), nullptr);
  tactic->Delete();
}

TEST_F(AICampaignProduceTest, TheTacticReadsBackToTheSameBytes) {
  auto* tactic = AINew<CAITactics_Campaign_Produce1>(player, player, nullptr, nullptr);
  tactic->AddProduction(T(kQueueA), 2.0f);
  tactic->SetActive(false);
  const std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { tactic->Serialize(s); });
  tactic->Delete();
  DWORD code = 0;
  auto* loaded = LoadAs<CAITactics_Campaign_Produce1>(bytes, &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded->GetQueue(), nullptr);
  EXPECT_EQ(loaded->GetQueue()->GetItemCount(), 1u);
  EXPECT_FALSE(loaded->IsSwitchedOn());
  EXPECT_EQ(Write([&](CXxxMemStream& s) { loaded->Serialize(s); }), bytes);
  // The Active byte is where the records of the two switch states differ;
  // any value but 0 and 1 there is refused, and so is a record cut short.
  loaded->SetActive(true);
  const std::vector<BYTE> on = Write([&](CXxxMemStream& s) { loaded->Serialize(s); });
  loaded->Delete();
  ASSERT_EQ(on.size(), bytes.size());
  std::size_t at = 0;
  while (at < on.size() && on[at] == bytes[at]) ++at;
  ASSERT_LT(at, on.size());
  EXPECT_EQ(bytes[at], 0);
  EXPECT_EQ(on[at], 1);
  std::vector<BYTE> bad = bytes;
  bad[at] = 2;
  EXPECT_EQ(LoadAs<CAITactics_Campaign_Produce1>(bad, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  std::vector<BYTE> cut = bytes;
  cut.resize(cut.size() - 3);
  EXPECT_EQ(LoadAs<CAITactics_Campaign_Produce1>(cut, &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

}  // namespace
