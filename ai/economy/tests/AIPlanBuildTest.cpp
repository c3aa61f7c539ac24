// The building plan: waiting for the price, the placement test, the choice
// of builders (at most 12 a step, ascending scores, stable ties, the
// surplus penalties), lost builders against the two limits, the growing
// race, the time limit, the placed building, completion, the debug line
// and the saved plan with its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ai/economy/tests/AIEconomyTestSupport.h"

namespace {

class AIPlanBuild : public AIEconomy {
 protected:
  CAIPlan_Build* NewPlan(BYTE mode = 0, DWORD limitBefore = 0, DWORD lossBefore = 0, DWORD lossAfter = 0,
                         DWORD flags = 0, DWORD typeId = kAIEcoBarracks) {
    CAIPlan_Build* plan = player->NewBuildPlan(1, mode, Cell(40, 40), &world.TypeOf(typeId), nullptr, limitBefore,
                                               0, lossBefore, lossAfter, flags, nullptr);
    handle = plan->GetHandle();
    return plan;
  }
  bool Alive() const { return CAIHandle<CAIPlan_Build>(handle).Get() != nullptr; }
  // A placed building of the plan, its construction at the progress.
  SAIEntity* PlaceAt(CAIPlan_Build* plan, float progress) {
    SEntity* site = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 40, 40);
    SAITestEconomy::progress[site] = progress;
    SAIEntity& record = Bind(site);
    plan->OnBuildingPlaced(&record);
    return &record;
  }
  CXxxObjectHandle handle;
};

TEST_F(AIPlanBuild, AnUnpayableTypeWaitsWithoutSendingAnybody) {
  Worker(10, 10);
  SAITestEconomy::canAfford = false;
  NewPlan();
  for (DWORD time : {1000u, 2000u, 3000u}) RunNodes(time);
  EXPECT_TRUE(Alive());
  EXPECT_EQ(Orders(eAIOrderBuild).size(), 0u);
  SAITestEconomy::canAfford = true;
  RunNodes(4000);
  EXPECT_EQ(Orders(eAIOrderBuild).size(), 1u);
}

TEST_F(AIPlanBuild, AFailedPlacementFailsAtOnceInEveryMode) {
  Worker(10, 10);
  for (BYTE mode : {0, 1}) {
    SAITestEconomy::canPlace = false;
    NewPlan(mode);
    RunNodes(1000);
    EXPECT_FALSE(Alive()) << int(mode);
  }
  // Mode 1 holds the plan: it never sends builders.
  SAITestEconomy::canPlace = true;
  NewPlan(1);
  RunNodes(2000);
  EXPECT_TRUE(Alive());
  EXPECT_EQ(Orders(eAIOrderBuild).size(), 0u);
}

TEST_F(AIPlanBuild, AtMostTwelveBuildersAStep) {
  for (SHORT i = 0; i < 25; ++i) Worker(static_cast<SHORT>(2 + i), 10);
  CAIPlan_Build* plan = NewPlan();
  plan->SetWantedBuilders(20);
  plan->PlaceBuilding();
  EXPECT_EQ(Orders(eAIOrderBuild).size(), 12u);
  EXPECT_EQ(plan->GetBuildersSent(), 12u);
  EXPECT_EQ(plan->GetCurrentBuilders(), 12u);
  // The builders sent count: the next step sends the 8 still missing.
  plan->PlaceBuilding();
  EXPECT_EQ(Orders(eAIOrderBuild).size(), 20u);
  plan->PlaceBuilding();
  EXPECT_EQ(Orders(eAIOrderBuild).size(), 20u);
  // Each order is owned by the plan and names the type at the site.
  for (CAIOrder* order : Orders(eAIOrderBuild)) {
    EXPECT_EQ(order->pOwner, static_cast<IAIOrderOwner*>(plan));
    EXPECT_EQ(order->wEntityType, world.IndexOf(kAIEcoBarracks));
    EXPECT_TRUE(order->mpPos.Equals(plan->GetSite()));
  }
}

TEST_F(AIPlanBuild, CandidatesKeepAscendingScoresAndStableTies) {
  CAIE_Builder* w[6] = {};
  for (SHORT i = 0; i < 6; ++i) w[i] = Worker(static_cast<SHORT>(2 + i), 10);
  CAIBuilderCandidates list(3);
  EXPECT_TRUE(list.Insert(w[0], 5.0f));
  EXPECT_TRUE(list.Insert(w[1], 5.0f));
  EXPECT_TRUE(list.Insert(w[2], 7.0f));
  // Equal to the last of a full list: not taken.
  EXPECT_FALSE(list.Insert(w[3], 7.0f));
  EXPECT_TRUE(list.Insert(w[4], 6.0f));
  EXPECT_TRUE(list.Insert(w[5], 1.0f));
  const CAIE_Builder* expected[] = {w[5], w[0], w[1]};
  ASSERT_EQ(list.GetCount(), 3u);
  for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(list[i].pWorker, expected[i]) << i;
  CAIBuilderCandidates twelve(40);
  for (int i = 0; i < 20; ++i) twelve.Insert(w[0], static_cast<float>(i));
  EXPECT_EQ(twelve.GetCount(), kAIMaxBuildersPerThink);
}

TEST_F(AIPlanBuild, PenaltiesByKindAndSurplus) {
  const struct {
    LONG kind;
    bool surplus, fixed;
    float penalty;
  } cases[] = {
      {0, true, false, 15}, {0, false, false, 40}, {3, true, false, 15}, {1, true, false, 40},
      {1, false, false, 15}, {2, true, false, 0}, {-1, false, false, 0}, {0, true, true, 40},
      {1, true, true, 15},  {3, false, true, 40},
  };
  for (const auto& c : cases) EXPECT_EQ(AIBuilderPenalty(c.kind, c.surplus, c.fixed), c.penalty) << c.kind;
  // A gold harvester 2 cells from the site (1 + its penalty) loses against
  // an idle worker 38 cells away (19) without a surplus, and wins with one.
  // (The site's absolute cell counts from the map grid's origin.)
  const CellPos origin = Cell(0, 0).GetCell();
  CAIE_Builder* near = Worker(static_cast<SHORT>(origin.x + 40), static_cast<SHORT>(origin.y + 42));
  CAIE_Builder* far = Worker(static_cast<SHORT>(origin.x + 40), static_cast<SHORT>(origin.y + 2));
  SAITestEconomy::workers[near->GetEntity()].harvesting = 0;
  const MapPos site = Cell(40, 40);
  for (bool surplus : {false, true}) {
    SAITestEconomy::stock[0] = surplus ? 250.0f : 100.0f;
    SAITestEconomy::stock[1] = 100.0f;
    CAIBuilderCandidates chosen(2);
    AIChooseBuilders(player, &world.TypeOf(kAIEcoBarracks), site, SAIBuilderRules(), chosen);
    ASSERT_EQ(chosen.GetCount(), 2u);
    EXPECT_EQ(chosen[0].pWorker, surplus ? near : far) << surplus << " " << chosen[0].fScore << " " << chosen[1].fScore;
  }
}

TEST_F(AIPlanBuild, OnlyFreeOwnWorkersThatCanBuildAreChosen) {
  CAIE_Builder* free = Worker(30, 30);
  CAIE_Builder* enemy = Worker(31, 30, kAITestEnemySlot);
  CAIE_Builder* fighting = Worker(32, 30);
  CAIE_Builder* reserved = Worker(33, 30);
  CAIE_Builder* locked = Worker(34, 30);
  CAIE_Builder* flagged = Worker(35, 30);
  SAITestActivity::attackTarget.insert(fighting->GetEntity());
  dynamic_cast<CAIE_Gatherer*>(reserved->GetRecord()->apElements[eAIElementHarvester])->SetReserved(true);
  locked->SetBlocked(true);
  flagged->GetRecord()->ucState = 1;
  CAIBuilderCandidates chosen(12);
  AIChooseBuilders(player, &world.TypeOf(kAIEcoBarracks), Cell(30, 40), SAIBuilderRules(), chosen);
  ASSERT_EQ(chosen.GetCount(), 1u);
  EXPECT_EQ(chosen[0].pWorker, free);
  (void)enemy;
  // A type the peasant cannot build: nobody.
  CAIBuilderCandidates none(12);
  AIChooseBuilders(player, &world.TypeOf(kAIEcoSwordsman), Cell(30, 40), SAIBuilderRules(), none);
  EXPECT_EQ(none.GetCount(), 0u);
  // The expansion's form skips garrisoned workers.
  SAITestActivity::garrisonFlag.insert(free->GetEntity());
  SAIBuilderRules expansion;
  expansion.bFixedPenalties = true;
  expansion.bSkipGarrisoned = true;
  CAIBuilderCandidates inside(12);
  AIChooseBuilders(player, &world.TypeOf(kAIEcoBarracks), Cell(30, 40), expansion, inside);
  EXPECT_EQ(inside.GetCount(), 0u);
}

TEST_F(AIPlanBuild, LostBuildersCountAgainstTheirLimit) {
  const struct {
    bool placed;
    DWORD lossBefore, lossAfter;
  } cases[] = {{false, 1, 0}, {true, 0, 1}};
  for (const auto& c : cases) {
    CAIE_Builder* worker = Worker(10, 10);
    CAIPlan_Build* plan = NewPlan(0, 0, c.lossBefore, c.lossAfter);
    RunNodes(1000);
    ASSERT_EQ(plan->GetBuildersSent(), 1u);
    if (c.placed) PlaceAt(plan, 50.0f);
    worker->GetRecord()->ReleaseRecord();
    EXPECT_EQ(plan->GetLostBefore(), c.placed ? 0u : 1u);
    EXPECT_EQ(plan->GetLostAfter(), c.placed ? 1u : 0u);
    RunNodes(2000);
    EXPECT_FALSE(Alive()) << c.placed;
  }
}

TEST_F(AIPlanBuild, TheGrowingRaceReleasesItsBuildersAndIgnoresTheLossLimit) {
  player->m_ucRace = 2;
  Worker(10, 10);
  Worker(11, 10);
  CAIPlan_Build* plan = NewPlan(0, 0, 0, 1);
  RunNodes(1000);
  ASSERT_EQ(plan->GetBuilders().size(), 1u);
  CAIE_Builder* worker = BuilderOf(plan->GetBuilders()[0].GetRecord());
  ASSERT_NE(worker, nullptr);
  ASSERT_EQ(worker->GetOwner(), plan);
  PlaceAt(plan, 5.0f);
  RunNodes(2000);
  EXPECT_EQ(worker->GetOwner(), nullptr);
  EXPECT_TRUE(plan->GetBuilders().empty());
  EXPECT_EQ(plan->GetMissingBuilders(), 0);
  plan->OnBuilderLost();
  RunNodes(3000);
  EXPECT_TRUE(Alive());
  EXPECT_EQ(Orders(eAIOrderBuild).size(), 1u);
}

TEST_F(AIPlanBuild, TheTimeLimitBeforePlacingFailsOneThinkLate) {
  SAITestEconomy::canAfford = false;
  player->m_dwThinkTime = 1000;
  NewPlan(0, 5000);
  RunNodes(6000);
  EXPECT_TRUE(Alive());
  RunNodes(6100);
  EXPECT_FALSE(Alive());
}

TEST_F(AIPlanBuild, ThePlacedBuildingArrivesThroughTheOrder) {
  Worker(10, 10);
  CAIPlan_Build* plan = NewPlan(0, 0, 0, 0, CAIPlan_Build::kFlagJoinBase);
  float cost[4];
  world.TypeOf(kAIEcoBarracks).OnBuildShell->resources.af[0] = 150.0f;
  CAIPlan_Build* priced = NewPlan(0, 0, 0, 0, CAIPlan_Build::kFlagJoinBase);
  EXPECT_TRUE(priced->GetReservedCost(cost));
  EXPECT_EQ(cost[0], 150.0f);
  EXPECT_EQ(priced->GetGoalValue(), 1u);
  priced->Delete();
  RunNodes(1000);
  std::vector<CAIOrder*> orders = Orders(eAIOrderBuild);
  ASSERT_EQ(orders.size(), 1u);
  SEntity* site = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 40, 40);
  SAITestEconomy::progress[site] = 0.0f;
  // An order that placed nothing places nothing.
  orders[0]->ucFlags |= kAIOrderExecuted;
  orders[0]->ucPlaceFlags = 0x10;
  orders[0]->eidPlacedSite = site->Id;
  plan->OnOrderDone(*orders[0]);
  EXPECT_FALSE(plan->HasBuilding());
  orders[0]->ucPlaceFlags = kAIBuildPlacedFlags;
  player->RetireEvents();
  ASSERT_TRUE(plan->HasBuilding());
  EXPECT_EQ(plan->GetBuilding()->pEntity, site);
  // No base within reach: one is founded at the site.
  ASSERT_EQ(bases->GetFounded().size(), 1u);
  EXPECT_EQ(bases->GetFounded()[0].sName, std::string(" ") + player->GetPlayerName() + " 1.Base");
  EXPECT_TRUE(bases->GetFounded()[0].mpSite.Equals(plan->GetSite()));
  EXPECT_FALSE(plan->GetReservedCost(cost));
}

// A build order that ends without a site lets its builder go and counts
// as a builder lost before placing: at the loss limit the next think fails
// the plan, without one it sends a builder again. The order is also done
// without a site when the site it reports is gone.
TEST_F(AIPlanBuild, AnOrderEndedWithoutASiteLetsItsBuilderGo) {
  const struct {
    const char* what;
    DWORD lossBefore;
    bool reportsGoneSite;
    bool alive;
  } cases[] = {
      {"no site, loss limit 1", 1, false, false},
      {"no site, no loss limit", 0, false, true},
      {"a site that is gone, loss limit 1", 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAIE_Builder* worker = Worker(10, 10);
    CAIPlan_Build* plan = NewPlan(0, 0, c.lossBefore);
    RunNodes(1000);
    std::vector<CAIOrder*> orders = Orders(eAIOrderBuild);
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(worker->GetOwner(), plan);
    orders[0]->ucFlags |= kAIOrderExecuted;
    if (c.reportsGoneSite) {
      SEntity* site = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 40, 40);
      orders[0]->ucPlaceFlags = kAIBuildPlacedFlags;
      orders[0]->eidPlacedSite = site->Id;
      orders[0]->eidPlacedSite.uqId += 1;
    }
    player->RetireEvents();
    EXPECT_FALSE(plan->HasBuilding());
    EXPECT_EQ(worker->GetOwner(), nullptr);
    EXPECT_TRUE(plan->GetBuilders().empty());
    EXPECT_EQ(plan->GetLostBefore(), 1u);
    EXPECT_EQ(plan->GetCurrentBuilders(), 0u);
    RunNodes(2000);
    EXPECT_EQ(Alive(), c.alive);
    if (c.alive) {
      // The freed worker is chosen again.
      EXPECT_EQ(Orders(eAIOrderBuild).size(), 1u);
      EXPECT_EQ(plan->GetBuildersSent(), 2u);
      EXPECT_EQ(worker->GetOwner(), plan);
      plan->Delete();
    }
    for (CAIOrder* order : Orders(eAIOrderBuild)) order->ucFlags |= kAIOrderExecuted;
    player->RetireEvents();
    worker->GetRecord()->ReleaseRecord();
  }
}

// A builder that died on its way was counted when it went: its order,
// ending without a site, counts nothing more.
TEST_F(AIPlanBuild, AnOrderOfADeadBuilderIsNotCountedTwice) {
  CAIE_Builder* worker = Worker(10, 10);
  CAIPlan_Build* plan = NewPlan(0, 0, 2);
  RunNodes(1000);
  std::vector<CAIOrder*> orders = Orders(eAIOrderBuild);
  ASSERT_EQ(orders.size(), 1u);
  orders[0]->ucFlags |= kAIOrderExecuted;
  worker->GetRecord()->ReleaseRecord();
  ASSERT_EQ(plan->GetLostBefore(), 1u);
  player->RetireEvents();
  EXPECT_EQ(plan->GetLostBefore(), 1u);
  RunNodes(2000);
  EXPECT_TRUE(Alive());
}

TEST_F(AIPlanBuild, CompletionStampsTheEyeTowerTime) {
  for (float range : {0.0f, 12.0f}) {
    world.TypeOf(kAIEcoTower).OnBuildShell->fEyeTowerRange = range;
    bases->SetLastEyeTowerTime(0);
    CAIPlan_Build* plan = NewPlan(0, 0, 0, 0, 0, kAIEcoTower);
    PlaceAt(plan, 100.0f);
    RunNodes(7000);
    EXPECT_FALSE(Alive());
    EXPECT_EQ(bases->GetLastEyeTowerTime(), range != 0.0f ? 7000u : 0u);
  }
}

TEST_F(AIPlanBuild, NobodyToSendStampsTheMissingBuilderTime) {
  NewPlan();
  RunNodes(3000);
  EXPECT_TRUE(Alive());
  EXPECT_EQ(bases->GetLastMissingBuilderTime(), 3000u);
}

TEST_F(AIPlanBuild, TheDebugLine) {
  player->m_dwThinkTime = 1000;
  CAIPlan_Build* plan = player->NewBuildPlan(1, 0, Cell(12, 14), &world.TypeOf(kAIEcoBarracks), nullptr, 240000, 0,
                                             1, 1, 0, nullptr);
  char line[128];
  plan->GetDebugText(line, sizeof(line));
  char expected[128];
  std::snprintf(expected, sizeof(expected), "(%u) Barracks, (%u 12 14) 0/0 /0 (240 0)", plan->GetHandle().id,
                world.MapEntity()->Id.wId);
  EXPECT_STREQ(line, expected);
  char cut[10];
  EXPECT_EQ(plan->GetDebugText(cut, sizeof(cut)), 9);
  EXPECT_EQ(std::strlen(cut), 9u);
}

TEST_F(AIPlanBuild, ASavedPlanGoesOnWithItsBuilders) {
  CAIE_Builder* worker = Worker(10, 10);
  player->m_dwThinkTime = 500;
  CAIPlan_Build* plan = NewPlan(0, 240000, 2, 2, 3);
  plan->SetWantedBuilders(2);
  plan->PlaceBuilding();
  ASSERT_EQ(plan->GetBuilders().size(), 1u);
  const std::vector<BYTE> bytes = Save(plan);
  // The loaded plan takes the saved plan's id: the saved one goes first,
  // its builder kept for the loaded one.
  worker->ClearOwner();
  const DWORD id = plan->GetHandle().id;
  player->RemoveThinkNode(plan);
  plan->SetHiring(true);
  auto keep = plan->GetBuilders();
  plan->Delete();
  DWORD code = 0;
  auto* loaded = dynamic_cast<CAIPlan_Build*>(Load(bytes, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetHandle().id, id);
  EXPECT_EQ(loaded->GetPlanKind(), kAIPlanBuild);
  EXPECT_EQ(loaded->GetGoalType(), &world.TypeOf(kAIEcoBarracks));
  EXPECT_EQ(loaded->GetBuildersSent(), 1u);
  ASSERT_EQ(loaded->GetBuilders().size(), 1u);
  EXPECT_EQ(loaded->GetBuilders()[0].GetRecord(), worker->GetRecord());
  EXPECT_EQ(loaded->GetFlags(), 3u);
  EXPECT_TRUE(loaded->GetSite().Equals(Cell(40, 40)));
  char line[128];
  loaded->GetDebugText(line, sizeof(line));
  EXPECT_NE(std::strstr(line, "/1 (240 0)"), nullptr) << line;
  // The same bytes again.
  EXPECT_EQ(Save(loaded), bytes);
}

TEST_F(AIPlanBuild, BadSavedPlansAreRefused) {
  CAIPlan_Build* plan = NewPlan();
  const std::vector<BYTE> good = Save(plan);
  player->RemoveThinkNode(plan);
  plan->Delete();
  // The offsets: class id 4, handle 12, creation time, think count and the
  // first reserved word 12, the kind word 2, active byte 1, timer 12; then
  // the type (check word, presence byte, index, table, check word) and the
  // building's id (8), the four references (4 each) ... and last the
  // builders' count.
  constexpr size_t kKind = 28;
  constexpr size_t kTypeIndex = 43 + 5;
  constexpr size_t kBase = 43 + 17 + 8;
  auto patched = [&](size_t at, std::vector<BYTE> with) {
    std::vector<BYTE> bytes = good;
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  const size_t count = good.size() - 4;
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"kind 2", patched(kKind, {2, 0}), XXX_E_BADFORMAT},
      {"kind 0", patched(kKind, {0, 0}), XXX_E_BADFORMAT},
      {"type index", patched(kTypeIndex, {0xFF, 0xFF, 0, 0}), XXX_E_BADFORMAT},
      {"base id never given", patched(kBase, {0xF0, 0xFF, 0, 0}), XXX_E_BADFORMAT},
      {"one builder without bytes", patched(count, {1, 0, 0, 0}), XXX_E_BADFORMAT},
      {"cut short", std::vector<BYTE>(good.begin(), good.end() - 2), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    DWORD code = 0;
    CAIThink* loaded = Load(c.bytes, &code);
    EXPECT_EQ(loaded, nullptr) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
  DWORD code = 0;
  CAIThink* loaded = Load(good, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_NE(loaded, nullptr);
}

}  // namespace
