// The production plan and the producer elements: room and entries, the
// search with its status bytes, ordering, the cancelled production, the
// produced unit, the morph chain, the debug line and the saved plan with
// its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "gameserver/server/GameServerComponent.h"

namespace {

// An owner of produced units: it keeps what joins it.
class CAITestUnitOwner : public CAITactics {
 public:
  explicit CAITestUnitOwner(CAIPlayer* player) { InitThink(player, 1000); }
  void AddMember(SAIEntity* record) override { m_Members.push_back(record); }
  std::vector<SAIEntity*> m_Members;
};

class AIPlanProduce : public AIEconomy {
 protected:
  void TearDown() override {
    AISetMorphChain(nullptr);
    AIEconomy::TearDown();
  }
  CAIPlan_Produce* NewPlan(DWORD typeId, DWORD flags = 0, CAIP* owner = nullptr, SAIEntity* producer = nullptr) {
    CAIPlan_Produce* plan = player->NewProducePlan(&world.TypeOf(typeId), owner, flags, producer);
    handle = plan != nullptr ? plan->GetHandle() : CXxxObjectHandle();
    return plan;
  }
  bool Alive() const { return CAIHandle<CAIPlan_Produce>(handle).Get() != nullptr; }
  // The game server's notification that a production was cancelled.
  void ProcessCancel(DWORD order) {
    CSvMsg_1Entity1Param message(1);
    message.m_lValue = 10;
    message.m_dwData = order;
    player->QueueNotification(dynamic_cast<CSvMsg_1Entity1Param*>(message.Clone()));
    player->ProcessNotifications();
  }
  // The game server ran every produce order.
  void RunProduceOrders() {
    for (CAIOrder* order : Orders(eAIOrderProduce)) order->ucFlags |= kAIOrderExecuted;
    player->RetireEvents();
  }
  CXxxObjectHandle handle;
};

TEST_F(AIPlanProduce, EntriesDecideEligibility) {
  CAIE_Producer* barracks = Producer(20, 20, 5, {kAIEcoSwordsman});
  const MapPos near = Cell(0, 0);
  for (LONG queued : {2, 3}) {
    SAITestEconomy::producers[barracks->GetEntity()].queued = queued;
    EXPECT_EQ(barracks->GetEntries(), static_cast<DWORD>(queued));
    CAIE_Producer* found = AIGetProduction(player)->FindProducer(&world.TypeOf(kAIEcoSwordsman), near, false, nullptr);
    EXPECT_EQ(found, queued == 2 ? barracks : nullptr) << queued;
  }
}

TEST_F(AIPlanProduce, ATypeNoBuildingMakesSearchesAtEveryThink) {
  Producer(20, 20, 5, {kAIEcoSwordsman});
  CAIPlan_Produce* plan = NewPlan(kAIEcoPeasant);
  ASSERT_NE(plan, nullptr);
  for (DWORD time : {1000u, 2000u, 3000u}) {
    RunNodes(time);
    EXPECT_TRUE(plan->LacksProducer());
    EXPECT_EQ(plan->GetProducer(), nullptr);
  }
  EXPECT_EQ(Orders(eAIOrderProduce).size(), 0u);
  EXPECT_EQ(plan->m_dwThinkCount, 3u);
}

TEST_F(AIPlanProduce, AFoundProducerGetsTheOrderAtOnce) {
  CAIE_Producer* barracks = Producer(20, 20, 5, {kAIEcoSwordsman});
  CAIPlan_Produce* plan = NewPlan(kAIEcoSwordsman);
  ASSERT_NE(plan, nullptr);
  std::vector<CAIOrder*> orders = Orders(eAIOrderProduce);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(plan->GetOrder(), orders[0]->dwId);
  EXPECT_EQ(orders[0]->dwTypeUniqueId, kAIEcoSwordsman);
  EXPECT_EQ(orders[0]->pOwner, static_cast<IAIOrderOwner*>(plan));
  EXPECT_EQ(plan->GetProducer(), barracks->GetRecord());
  // Ordered: out of the queue, and the order is the building's entry.
  EXPECT_TRUE(barracks->GetWaiting().empty());
  EXPECT_EQ(barracks->GetEntries(), 1u);
  EXPECT_TRUE(barracks->IsProducing(&world.TypeOf(kAIEcoSwordsman)));
  EXPECT_FALSE(barracks->IsProducing(&world.TypeOf(kAIEcoPeasant)));
  // An ordered plan reserves nothing.
  float cost[4];
  EXPECT_FALSE(plan->GetReservedCost(cost));
}

TEST_F(AIPlanProduce, WaitingPlansCountEachOtherForRoom) {
  SAITestEconomy::canAfford = false;
  CAIE_Producer* barracks = Producer(20, 20, 1, {kAIEcoSwordsman});
  CAIPlan_Produce* first = NewPlan(kAIEcoSwordsman, 0, nullptr, barracks->GetRecord());
  EXPECT_TRUE(barracks->HasRoom(first));
  EXPECT_FALSE(barracks->HasRoom(nullptr));
  CAIPlan_Produce* second = NewPlan(kAIEcoSwordsman, 0, nullptr, barracks->GetRecord());
  ASSERT_EQ(barracks->GetWaiting().size(), 2u);
  EXPECT_FALSE(barracks->HasRoom(first));
  EXPECT_FALSE(barracks->HasRoom(second));
  EXPECT_EQ(barracks->GetEntries(), 2u);
  // Strict plans cannot order without room, even when paid.
  SAITestEconomy::canAfford = true;
  EXPECT_FALSE(first->Order());
  SAITestEconomy::producers[barracks->GetEntity()].freePlaces = 2;
  EXPECT_TRUE(barracks->HasRoom(first));
  EXPECT_TRUE(first->Order());
  EXPECT_EQ(barracks->GetWaiting().size(), 1u);
  // The time until free: the queue's time, 60000 for the pending order and
  // the waiting plan's build time.
  world.TypeOf(kAIEcoSwordsman).OnProduceShell = std::make_unique<OnProduceShell>();
  world.TypeOf(kAIEcoSwordsman).OnProduceShell->fBuildTime = 2500.0f;
  SAITestEconomy::producers[barracks->GetEntity()].freePlaces = 1;
  SAITestEconomy::producers[barracks->GetEntity()].remaining = 400.0f;
  EXPECT_EQ(barracks->GetTimeUntilFree(), 400.0f + 60000.0f + 2500.0f);
  world.TypeOf(kAIEcoSwordsman).OnProduceShell.reset();
}

TEST_F(AIPlanProduce, ACancelledProductionSearchesAgain) {
  CAIE_Producer* barracks = Producer(20, 20, 5, {kAIEcoSwordsman});
  CAIPlan_Produce* plan = NewPlan(kAIEcoSwordsman);
  ASSERT_NE(plan->GetOrder(), 0u);
  const DWORD order = plan->GetOrder();
  // Another order's cancellation changes nothing.
  plan->OnAIMessage10(barracks->GetRecord()->eid.wId, 10, order + 1);
  EXPECT_EQ(plan->GetOrder(), order);
  plan->OnAIMessage10(barracks->GetRecord()->eid.wId, 10, order);
  EXPECT_EQ(plan->GetOrder(), 0u);
  EXPECT_EQ(plan->GetProducer(), nullptr);
  RunProduceOrders();
  RunNodes(1000);
  EXPECT_NE(plan->GetOrder(), 0u);
  EXPECT_NE(plan->GetOrder(), order);
  EXPECT_EQ(Orders(eAIOrderProduce).size(), 1u);
}

TEST_F(AIPlanProduce, TheProducedUnitJoinsItsOwner) {
  auto* owner = AINew<CAITestUnitOwner>(player, player);
  for (DWORD flags : {0u, CAIPlan_Produce::kFlagReserve}) {
    CAIE_Producer* barracks = Producer(20, 20, 5, {kAIEcoPeasant});
    CAIPlan_Produce* plan = NewPlan(kAIEcoPeasant, flags, owner);
    ASSERT_NE(plan->GetOrder(), 0u);
    CAIE_Gatherer* unit = Gatherer(21, 21);
    // A report of another order is not the plan's.
    plan->OnAIMessage5(unit->GetRecord(), plan->GetOrder() + 1);
    ASSERT_TRUE(Alive());
    plan->OnAIMessage5(unit->GetRecord(), plan->GetOrder());
    EXPECT_FALSE(Alive());
    ASSERT_FALSE(owner->m_Members.empty());
    EXPECT_EQ(owner->m_Members.back(), unit->GetRecord());
    EXPECT_EQ(unit->IsReserved(), flags != 0) << flags;
    (void)barracks;
  }
  owner->Delete();
}

TEST_F(AIPlanProduce, TheMorphChainMakesTheSecondEntryAndThenTheThird) {
  const SAIMorphChain chain = {&world.TypeOf(kAIEcoTower), &world.TypeOf(kAIEcoPeasant),
                               &world.TypeOf(kAIEcoSwordsman)};
  AISetMorphChain(&chain);
  auto* owner = AINew<CAITestUnitOwner>(player, player);
  CAIE_Producer* hall = Producer(20, 20, 5, {kAIEcoPeasant});
  CAIPlan_Produce* plan = NewPlan(kAIEcoTower, 0, owner);
  ASSERT_NE(plan, nullptr);
  EXPECT_TRUE(plan->IsMorph());
  EXPECT_EQ(plan->GetProducedType(), &world.TypeOf(kAIEcoPeasant));
  EXPECT_EQ(plan->GetGoalType(), &world.TypeOf(kAIEcoTower));
  EXPECT_TRUE(plan->IsGoalType(&world.TypeOf(kAIEcoTower)));
  EXPECT_TRUE(plan->IsGoalType(&world.TypeOf(kAIEcoPeasant)));
  EXPECT_FALSE(plan->IsGoalType(nullptr));
  ASSERT_NE(plan->GetOrder(), 0u);
  // The unit made first becomes the producer of a bound, relaxed follow-up
  // plan for the third entry.
  SEntity* larva = world.SpawnOf(kAIEcoPeasant, kAITestSlot, 21, 21);
  SAITestEconomy::producers[larva].freePlaces = 1;
  SAITestEconomy::producers[larva].makes = {kAIEcoSwordsman};
  SAIEntity& record = Bind(larva);
  record.apElements[eAIElementProducer] = AICreateProducerElement(*player, record, larva);
  RunProduceOrders();
  plan->OnAIMessage5(&record, plan->GetOrder());
  EXPECT_FALSE(Alive());
  std::vector<CAIOrder*> orders = Orders(eAIOrderProduce);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]->dwTypeUniqueId, kAIEcoSwordsman);
  EXPECT_EQ(orders[0]->Receiver.pRecord, &record);
  auto* next = dynamic_cast<CAIPlan_Produce*>(static_cast<CAIP*>(orders[0]->pOwner != nullptr
                                                                     ? dynamic_cast<CAIP*>(orders[0]->pOwner)
                                                                     : nullptr));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetFlags(), CAIPlan_Produce::kFlagRelaxed | CAIPlan_Produce::kFlagBound);
  EXPECT_FALSE(next->IsMorph());
  // The third entry's report names the producer itself: it joins the owner.
  SEntity* other = world.SpawnOf(kAIEcoSwordsman, kAITestSlot, 22, 22);
  next->OnAIMessage5(&Bind(other), next->GetOrder());
  ASSERT_EQ(owner->m_Members.size(), 1u);
  EXPECT_EQ(owner->m_Members[0], &record);
  // A bound plan whose producer is gone ends at once.
  larva->DeadTime = 5;
  EXPECT_EQ(NewPlan(kAIEcoSwordsman, CAIPlan_Produce::kFlagBound, owner, &record), nullptr);
  larva->DeadTime = 0;
  (void)hall;
  owner->Delete();
}

TEST_F(AIPlanProduce, TheStatusBytesAndTheDebugLine) {
  SAITestEconomy::canAfford = false;
  SAITestEconomy::headroom = false;
  player->m_dwClock = 2000;
  CAIPlan_Produce* plan = NewPlan(kAIEcoSwordsman);
  EXPECT_TRUE(plan->LacksResources());
  EXPECT_TRUE(plan->LacksHeadroom());
  EXPECT_TRUE(plan->LacksProducer());
  player->m_dwClock = 9500;
  char line[160];
  plan->GetDebugText(line, sizeof(line));
  char expected[160];
  std::snprintf(expected, sizeof(expected),
                "Swordsman, (%u,0)Producer,false Start,false Res,false Cap,false Head,false  Time,7",
                plan->GetHandle().id);
  EXPECT_STREQ(line, expected);
  Producer(20, 20, 5, {kAIEcoSwordsman});
  SAITestEconomy::headroom = true;
  RunNodes(10000);
  plan->GetDebugText(line, sizeof(line));
  std::snprintf(expected, sizeof(expected),
                "Swordsman, (%u,0)Producer,true Start,false Res,false Cap,true Head,true  Time,8",
                plan->GetHandle().id);
  EXPECT_STREQ(line, expected);
}

TEST_F(AIPlanProduce, ASavedPlanWaitsInItsQueueAgain) {
  SAITestEconomy::canAfford = false;
  CAIE_Producer* barracks = Producer(20, 20, 5, {kAIEcoSwordsman});
  CAIPlan_Produce* plan = NewPlan(kAIEcoSwordsman, CAIPlan_Produce::kFlagReserve);
  ASSERT_EQ(barracks->GetWaiting().size(), 1u);
  const std::vector<BYTE> bytes = Save(plan);
  const DWORD id = plan->GetHandle().id;
  player->RemoveThinkNode(plan);
  plan->Delete();
  EXPECT_TRUE(barracks->GetWaiting().empty());
  DWORD code = 0;
  auto* loaded = dynamic_cast<CAIPlan_Produce*>(Load(bytes, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetHandle().id, id);
  EXPECT_EQ(loaded->GetFlags(), CAIPlan_Produce::kFlagReserve);
  EXPECT_TRUE(loaded->LacksResources());
  EXPECT_EQ(loaded->GetProducer(), barracks->GetRecord());
  ASSERT_EQ(barracks->GetWaiting().size(), 1u);
  EXPECT_EQ(barracks->GetWaiting()[0].id, id);
  EXPECT_EQ(Save(loaded), bytes);
  // It goes on: paid, it orders at its next think.
  SAITestEconomy::canAfford = true;
  RunNodes(1000);
  EXPECT_NE(loaded->GetOrder(), 0u);
  // Its listener links were made again: the cancellation reaches it.
  ProcessCancel(loaded->GetOrder());
  EXPECT_EQ(loaded->GetOrder(), 0u);
}

TEST_F(AIPlanProduce, BadSavedPlansAreRefused) {
  SAITestEconomy::canAfford = false;
  CAIPlan_Produce* plan = NewPlan(kAIEcoSwordsman);
  const std::vector<BYTE> good = Save(plan);
  player->RemoveThinkNode(plan);
  plan->Delete();
  // After the think part (43 bytes): the order, the flags, the four bytes.
  constexpr size_t kKind = 28;
  constexpr size_t kOrder = 43;
  constexpr size_t kMorph = 43 + 8 + 3;
  auto patched = [&](size_t at, std::vector<BYTE> with) {
    std::vector<BYTE> bytes = good;
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"kind 1", patched(kKind, {1, 0}), XXX_E_BADFORMAT},
      {"kind 3", patched(kKind, {3, 0}), XXX_E_BADFORMAT},
      {"an order never given", patched(kOrder, {0x10, 0x27, 0, 0}), XXX_E_BADFORMAT},
      {"morph byte 2", patched(kMorph, {2}), XXX_E_BADFORMAT},
      {"cut short", std::vector<BYTE>(good.begin(), good.end() - 1), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    DWORD code = 0;
    EXPECT_EQ(Load(c.bytes, &code), nullptr) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
}

// The computer player of the fixture's slot sits in its holder, as in a
// game: the finished product's message finds it there.
class AIPlanProduceReport : public AIPlanProduce {
 protected:
  void SetUp() override {
    AIPlanProduce::SetUp();
    g_aPlayerRecords[kAITestSlot].pAIHolder = new CAIPlayerHolder(kAITestSlot, nullptr);
    player = g_aPlayerRecords[kAITestSlot].pAIHolder->GetPlayer();
    AIEnsureResMgr(player);
    AIEnsureWorkers(player);
    AIEnsureProduction(player);
    bases = AINew<CAIP_BaseList>(player, player);
    // In place of the list the player made.
    if (player->m_pBaseList != nullptr) player->m_pBaseList->Delete();
    player->m_pBaseList = bases;
  }
  // The route's reading of the production queue's message (the producer,
  // the new entity, the type id and the owner): the entity's slot, the
  // first and the second value.
  static std::vector<LONG> Read(const SEntity* producer, const SEntity* made, DWORD typeId, LONG owner) {
    CSvMsg message(20);
    message.m_eidFirst = producer->Id;
    if (made != nullptr) message.m_eidSecond = made->Id;
    message.m_lValue1 = static_cast<LONG>(typeId);
    message.m_lValue2 = owner;
    EntityId entity;
    LONG first = 0;
    LONG second = 0;
    AIMessageFields(message, &entity, &first, &second);
    return {entity.wId, first, second};
  }
};

// The order word is the oldest order of a plan that ordered the type at
// that producer; the other producer's, the other type's and a waiting
// plan's orders are not taken.
TEST_F(AIPlanProduceReport, AFinishedProductNamesTheOrderOfItsPlan) {
  CAIE_Producer* barracks = Producer(20, 20, 5, {kAIEcoSwordsman, kAIEcoPeasant});
  CAIPlan_Produce* first = NewPlan(kAIEcoSwordsman);
  CAIPlan_Produce* second = NewPlan(kAIEcoSwordsman);
  CAIPlan_Produce* peasant = NewPlan(kAIEcoPeasant);
  ASSERT_NE(first->GetOrder(), 0u);
  ASSERT_LT(first->GetOrder(), second->GetOrder());
  ASSERT_NE(peasant->GetOrder(), 0u);
  CAIE_Producer* hall = Producer(60, 60, 5, {kAIEcoTower});
  CAIPlan_Produce* tower = NewPlan(kAIEcoTower);
  ASSERT_EQ(tower->GetProducer(), hall->GetRecord());
  SEntity* unit = world.SpawnOf(kAIEcoSwordsman, kAITestSlot, 21, 21);
  SEntity* made = barracks->GetEntity();
  SEntity* other = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 30, 30);
  const struct {
    const char* what;
    const SEntity* producer;
    const SEntity* made;
    DWORD type;
    LONG owner;
    std::vector<LONG> read;
  } cases[] = {
      {"the swordsman", made, unit, kAIEcoSwordsman, kAITestSlot,
       {unit->Id.wId, kAITestSlot, static_cast<LONG>(first->GetOrder())}},
      {"the peasant", made, unit, kAIEcoPeasant, kAITestSlot,
       {unit->Id.wId, kAITestSlot, static_cast<LONG>(peasant->GetOrder())}},
      {"no entity made", hall->GetEntity(), nullptr, kAIEcoTower, kAITestSlot,
       {hall->GetEntity()->Id.wId, kAITestSlot, static_cast<LONG>(tower->GetOrder())}},
      {"a producer no plan ordered at", other, unit, kAIEcoSwordsman, kAITestSlot,
       {unit->Id.wId, kAITestSlot, 0}},
      {"a type no plan ordered there", made, unit, kAIEcoTower, kAITestSlot,
       {unit->Id.wId, kAITestSlot, 0}},
      {"an owner without computer player", made, unit, kAIEcoSwordsman, kAITestEnemySlot,
       {unit->Id.wId, kAITestEnemySlot, 0}},
      {"an owner past the slots", made, unit, kAIEcoSwordsman, 15, {unit->Id.wId, 15, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.producer, c.made, c.type, c.owner), c.read) << c.what;
  // A plan still waiting in the queue has no order to be named.
  SAITestEconomy::canAfford = false;
  CAIPlan_Produce* waiting = NewPlan(kAIEcoPeasant, 0, nullptr, barracks->GetRecord());
  ASSERT_EQ(waiting->GetOrder(), 0u);
  peasant->OnAIMessage10(0, 0, peasant->GetOrder());
  EXPECT_EQ(Read(made, unit, kAIEcoPeasant, kAITestSlot)[2], 0);
}

// Through the player's notifications, as the bridge queues them: the plan
// gets its unit, hands it to its owner and ends; the next swordsman of the
// barracks answers the second plan.
TEST_F(AIPlanProduceReport, TheReportedUnitEndsItsPlan) {
  auto* owner = AINew<CAITestUnitOwner>(player, player);
  CAIE_Producer* barracks = Producer(20, 20, 5, {kAIEcoSwordsman});
  CAIPlan_Produce* first = NewPlan(kAIEcoSwordsman, 0, owner);
  const CXxxObjectHandle firstHandle = handle;
  CAIPlan_Produce* second = NewPlan(kAIEcoSwordsman, 0, owner);
  const DWORD secondOrder = second->GetOrder();
  ASSERT_NE(first->GetOrder(), 0u);
  RunProduceOrders();
  CAIE_Gatherer* unit = Gatherer(21, 21);
  auto report = [&](const SEntity* made) {
    const std::vector<LONG> read = Read(barracks->GetEntity(), made, kAIEcoSwordsman, kAITestSlot);
    CSvMsg_1Entity1Param notification(1);
    notification.m_eidEntity = made->Id;
    notification.m_lValue = 5;
    notification.m_dwData = static_cast<DWORD>(read[2]);
    player->QueueNotification(dynamic_cast<CSvMsg_1Entity1Param*>(notification.Clone()));
    player->ProcessNotifications();
  };
  report(unit->GetEntity());
  EXPECT_EQ(CAIHandle<CAIPlan_Produce>(firstHandle).Get(), nullptr);
  ASSERT_TRUE(Alive());
  ASSERT_EQ(owner->m_Members.size(), 1u);
  EXPECT_EQ(owner->m_Members[0], unit->GetRecord());
  EXPECT_EQ(Read(barracks->GetEntity(), unit->GetEntity(), kAIEcoSwordsman, kAITestSlot)[2],
            static_cast<LONG>(secondOrder));
  CAIE_Gatherer* next = Gatherer(22, 21);
  report(next->GetEntity());
  EXPECT_FALSE(Alive());
  ASSERT_EQ(owner->m_Members.size(), 2u);
  EXPECT_EQ(owner->m_Members[1], next->GetRecord());
  owner->Delete();
}

// A waiting plan's price is held for it: another plan pays only from what
// is left of the stock, a price exactly met is paid, and a plan does not
// wait for its own reservation.
TEST_F(AIPlanProduce, APlanPaysOnlyFromWhatOtherPlansLeave) {
  struct SCase {
    float gold;
    bool otherWaits;
    bool orders;
  };
  const SCase cases[] = {
      {120.0f, true, false},  // the raw stock pays, what is left does not
      {149.0f, true, false},  // one short of what is left
      {150.0f, true, true},   // exactly what is left
      {200.0f, true, true},   // more than both prices
      {100.0f, false, true},  // the plan's own price is not held against it
      {99.0f, false, false},
  };
  Producer(20, 20, 5, {kAIEcoSwordsman});
  for (DWORD id : {kAIEcoSwordsman, kAIEcoPeasant}) {
    world.TypeOf(id).OnProduceShell = std::make_unique<OnProduceShell>();
    world.TypeOf(id).OnProduceShell->resources.af[0] = id == kAIEcoSwordsman ? 100.0f : 50.0f;
    world.TypeOf(id).OnProduceShell->resources.af[1] = id == kAIEcoSwordsman ? 10.0f : 0.0f;
  }
  SAITestEconomy::stock[1] = 10.0f;
  for (const SCase& c : cases) {
    SAITestEconomy::stock[0] = c.gold;
    // The peasant has no producer: its plan waits with the price held.
    CAIPlan_Produce* other = c.otherWaits ? NewPlan(kAIEcoPeasant) : nullptr;
    if (other != nullptr) {
      float held[4];
      ASSERT_TRUE(other->GetReservedCost(held));
      EXPECT_EQ(held[0], 50.0f);
    }
    const size_t before = Orders(eAIOrderProduce).size();
    CAIPlan_Produce* plan = NewPlan(kAIEcoSwordsman);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->CanPayWithReservations(), c.orders) << c.gold;
    EXPECT_EQ(plan->GetOrder() != 0, c.orders) << c.gold;
    EXPECT_EQ(plan->LacksResources(), !c.orders) << c.gold;
    EXPECT_EQ(Orders(eAIOrderProduce).size(), before + (c.orders ? 1u : 0u)) << c.gold;
    // Waiting, the plan orders at its next think once the other plan is gone.
    if (other != nullptr) other->Delete();
    if (!c.orders && c.gold >= 100.0f) {
      RunNodes(1000);
      EXPECT_NE(plan->GetOrder(), 0u) << c.gold;
    }
    plan->Delete();
    RunProduceOrders();
  }
  for (DWORD id : {kAIEcoSwordsman, kAIEcoPeasant}) world.TypeOf(id).OnProduceShell.reset();
}

}  // namespace
