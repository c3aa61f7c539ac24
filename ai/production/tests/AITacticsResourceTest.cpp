// The worker manager: the jobs it chooses by the worker plan and the
// general rules, the harvest orders it gives, the workers it keeps or sends
// away, the balancing between gold and wood, its debug text and its saved
// record.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "ai/army/AIArmyElement.h"
#include "ai/army/AITacticsArmyDestination.h"
#include "ai/bases/AIBase.h"
#include "ai/campaign/AICampaignUpkeep.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AITacticsResource.h"
#include "ai/production/AIWorkerPlan.h"
#include "core/errors/ResultCodes.h"

namespace {

// The bases' sites and workers as the test sets them.
struct SResourceTacticAnswers {
  static inline std::map<std::pair<const CAIP_Base*, LONG>, SEntity*> sites;
  static inline std::map<std::pair<const CAIP_Base*, LONG>, LONG> workers;
  static inline std::map<std::pair<const CAIP_Base*, LONG>, float> limits;
  static inline float headroom = 0.0f;
  static inline bool maySend = true;
  static void Clear() {
    sites.clear();
    workers.clear();
    limits.clear();
    headroom = 0.0f;
    maySend = true;
  }
  static const SAIResourceTacticFacts& Facts() {
    static const SAIResourceTacticFacts s_Facts = {
        .pfnHarvestSite =
            [](CAIPlayer*, CAIP_Base* base, LONG kind) -> SEntity* {
              auto it = sites.find({base, kind});
              return it != sites.end() ? it->second : nullptr;
            },
        .pfnWorkerLimit =
            [](CAIPlayer*, CAIP_Base* base, LONG kind) {
              auto it = limits.find({base, kind});
              return it != limits.end() ? it->second : -1.0f;
            },
        .pfnMaySendWorkers = [](CAIPlayer*) { return maySend; },
        .pfnSupplyHeadroom = [](CAIPlayer*) { return headroom; },
        .pfnBaseWorkers =
            [](CAIPlayer*, CAIP_Base* base, LONG kind) {
              auto it = workers.find({base, kind});
              return it != workers.end() ? it->second : 0;
            },
    };
    return s_Facts;
  }
};

class AITacticsResource : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    SResourceTacticAnswers::Clear();
    AISetResourceTacticFacts(&SResourceTacticAnswers::Facts());
    player->m_dwClock = 1000;
    tactic = AINew<CAITactics_Resource1>(player, player);
  }
  void TearDown() override {
    AISetResourceTacticFacts(nullptr);
    SResourceTacticAnswers::Clear();
    AIEconomy::TearDown();
  }
  CAIP_Base* Base(SHORT x, SHORT y) { return bases->CreateBase("Base", Cell(x, y), 0); }
  // A resource entity of the kind standing at the cell, the base's site.
  SEntity* Site(CAIP_Base* base, LONG kind, SHORT x, SHORT y, float amount = 5000.0f) {
    SEntity* entity = world.SpawnOf(kAIEcoTower, kAITestNeutralSlot, x, y);
    SAITestEconomy::resources[entity].kind = kind;
    SAITestEconomy::resources[entity].amount = amount;
    Bind(entity);
    SResourceTacticAnswers::sites[{base, kind}] = entity;
    return entity;
  }
  void Workers(const CAIP_Base* base, LONG kind, LONG count) { SResourceTacticAnswers::workers[{base, kind}] = count; }
  // A gatherer that can move (the harvest order needs its unit element).
  CAIE_Gatherer* Peasant(SHORT x, SHORT y) {
    CAIE_Gatherer* gatherer = Gatherer(x, y);
    AIGiveTestElement(*player, *gatherer->GetRecord(), eAIElementMover);
    return gatherer;
  }
  std::vector<CAIOrder*> Harvests() const { return Orders(eAIOrderHarvest); }
  LONG Choose(CAIP_Base* base, SEntity** site = nullptr) {
    SEntity* chosen = nullptr;
    LONG resource = -1;
    const bool found = tactic->ChooseJob(base, &chosen, &resource);
    if (site != nullptr) *site = chosen;
    return found ? resource : -1;
  }
  std::string Text() const {
    char buffer[128];
    tactic->GetDebugText(buffer, sizeof buffer);
    return buffer;
  }

  CAITactics_Resource1* tactic = nullptr;
  SAIWorkerPlan plan;
};

TEST_F(AITacticsResource, ANewTacticThinksEveryThreeSecondsWithItsLimitsUnset) {
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 3000u);
  EXPECT_EQ(tactic->m_fWoodShareLimit, -1.0f);
  EXPECT_EQ(tactic->m_fGemGoldLimit, -1.0f);
  EXPECT_EQ(tactic->GetWoodShareLimit(), 25.0f);
  EXPECT_EQ(tactic->GetGemGoldLimit(), 100.0f);
  EXPECT_EQ(tactic->m_BalanceTimer.m_dwInterval, 15000u);
  EXPECT_EQ(tactic->m_BalanceTimer.m_dwLast, 1000u);
  EXPECT_EQ(player->FindThinkNode("CAITactics_Resource1"), tactic);
}

TEST_F(AITacticsResource, ThePlanGainsOneWoodEntryOnceWhenGoldFarOutweighsWood) {
  CAIP_Base* base = Base(20, 20);
  Site(base, 0, 24, 20);
  Site(base, 1, 16, 20);
  AIGetResMgr(player)->SetWorkerPlan(&plan, 0);
  plan.Append(0, 0);
  plan.Append(0, 0);
  SAITestEconomy::stock[0] = 900;
  SAITestEconomy::stock[1] = 300;
  EXPECT_EQ(Choose(base), 0);
  EXPECT_EQ(plan.lCount, 3);
  EXPECT_EQ(plan.lAdded, 1);
  EXPECT_EQ(plan.aucResource[2], 1);
  for (int i = 0; i < 3; ++i) Choose(base);
  EXPECT_EQ(plan.lCount, 3);
  // With gold not 500 above wood nothing is added to a new plan.
  SAIWorkerPlan other;
  other.Append(0, 0);
  AIGetResMgr(player)->SetWorkerPlan(&other, 0);
  SAITestEconomy::stock[0] = 800;
  Choose(base);
  EXPECT_EQ(other.lCount, 1);
}

TEST_F(AITacticsResource, ThePlansEntriesAreStaffedInOrderUpToItsStop) {
  CAIP_Base* base = Base(20, 20);
  Site(base, 0, 24, 20);
  Site(base, 1, 16, 20);
  Site(base, 3, 20, 24);
  AIGetResMgr(player)->SetWorkerPlan(&plan, 0);
  for (BYTE r : {0, 0, 1, 3}) plan.Append(r, 0);
  plan.Append(0, SAIWorkerPlan::kConditionStop);
  plan.Append(1, 0);
  plan.lAdded = 1;
  SAITestEconomy::stock[1] = 1000;
  EXPECT_EQ(Choose(base), 0);
  Workers(base, 0, 2);
  EXPECT_EQ(Choose(base), 1);
  Workers(base, 1, 1);
  EXPECT_EQ(Choose(base), 3);
  Workers(base, 3, 1);
  // At the stop the plan's part gives nothing; the general rules take over
  // (gold).
  EXPECT_EQ(Choose(base), 0);
  // Gold workers and no wood worker with wood below 50: wood first.
  Workers(base, 1, 0);
  SAITestEconomy::stock[1] = 40;
  EXPECT_EQ(Choose(base), 1);
}

TEST_F(AITacticsResource, TheFirstBuildingConditionHoldsThePlanBack) {
  CAIP_Base* base = Base(20, 20);
  Site(base, 1, 16, 20);
  AIGetResMgr(player)->SetWorkerPlan(&plan, 0);
  plan.Append(1, SAIWorkerPlan::kConditionFirstBuilding);
  plan.lAdded = 1;
  SAITestEconomy::stock[1] = 1000;
  // No gold site: the general rules find nothing either.
  EXPECT_EQ(Choose(base), -1);
}

TEST_F(AITacticsResource, TheGeneralRulesChooseGemGoldOrWood) {
  CAIP_Base* base = Base(20, 20);
  Site(base, 0, 24, 20);
  Site(base, 1, 16, 20);
  Site(base, 3, 20, 24);
  SAITestEconomy::stock[0] = 200;
  SAITestEconomy::stock[1] = 1000;
  // A base of 8 gold workers with a gem site and a gem-gold limit of 150
  // sends the next to gem: race 0 needs 7 gold workers player-wide.
  tactic->m_fGemGoldLimit = 150.0f;
  Workers(base, 0, 8);
  EXPECT_EQ(Choose(base), 3);
  // 7 gold workers at the base: not 8, but the player has no gem worker
  // yet and 7 gold workers: gem by the next rule.
  Workers(base, 0, 7);
  EXPECT_EQ(Choose(base), 3);
  Workers(base, 0, 6);
  EXPECT_EQ(Choose(base), 0);
  // Wood runs low: wood while the wood share is below 25 (1 of 8 workers
  // cut wood), not at 25.
  SAITestEconomy::stock[1] = 300;
  Workers(base, 0, 7);
  Workers(base, 3, 1);
  EXPECT_EQ(Choose(base), 0);
  SAIHarvestStats stats;
  stats.aEntries[0][2].wCount = 7;
  stats.aEntries[1][2].wCount = 1;
  AIGetResMgr(player)->GetHarvesterList()->SetHarvestStats(stats);
  EXPECT_EQ(Choose(base), 1);
  stats.aEntries[0][2].wCount = 3;
  AIGetResMgr(player)->GetHarvesterList()->SetHarvestStats(stats);
  EXPECT_EQ(Choose(base), 0);
  // A reached gold limit takes gold out; without a gem limit at 0.01 and
  // below gem is out too, and wood without its limit is not chosen.
  SAITestEconomy::stock[1] = 1000;
  tactic->m_fGemGoldLimit = 0.0f;
  SResourceTacticAnswers::limits[{base, 0}] = 7.0f;
  EXPECT_EQ(Choose(base), -1);
  SResourceTacticAnswers::limits[{base, 1}] = 4.0f;
  EXPECT_EQ(Choose(base), 1);
}

// The worker maxima of a base that a scripted order maintains are the
// game's own answer: a maximum reached takes its resource out of the
// general rules; a base no order keeps has none.
TEST_F(AITacticsResource, AMaintainedBaseKeepsToItsWorkerMaxima) {
  SAIResourceTacticFacts facts = SResourceTacticAnswers::Facts();
  facts.pfnWorkerLimit = nullptr;
  AISetResourceTacticFacts(&facts);
  CAITactics_Campaign_MaintainBase::SOrder order;
  order.location.SetCentre(Cell(20, 20));
  order.location.SetRadius(6.0f);
  auto* keeper = AINew<CAITactics_Campaign_MaintainBase>(player, player, order);
  auto* kept = dynamic_cast<CAIP_Base*>(keeper->GetBase());
  ASSERT_NE(kept, nullptr);
  CAIP_Base* free = Base(60, 60);
  for (CAIP_Base* base : {kept, free}) {
    const SHORT x = base == kept ? 20 : 60;
    Site(base, 0, x + 4, x);
    Site(base, 1, x - 4, x);
    Site(base, 3, x, x + 4);
    Workers(base, 0, 7);
    Workers(base, 3, 1);
  }
  // Wood runs low and 1 of 8 workers cuts wood: wood is wanted.
  SAITestEconomy::stock[0] = 200;
  SAITestEconomy::stock[1] = 300;
  SAIHarvestStats stats;
  stats.aEntries[0][2].wCount = 7;
  stats.aEntries[1][2].wCount = 1;
  AIGetResMgr(player)->GetHarvesterList()->SetHarvestStats(stats);
  struct Case {
    LONG gold, wood, gem;  // the order's maxima (-1 no limit)
    LONG woodWorkers;
    LONG chosen;  // at the maintained base (-1 nothing)
  } cases[] = {
      {-1, 1, -1, 0, 1},  // below the wood maximum
      {-1, 1, -1, 1, 0},  // at it: gold instead
      {-1, 1, -1, 2, 0},  // past it
      {-1, -1, -1, 5, 1},  // no maxima
      {7, 1, 0, 1, -1},  // every maximum reached
      {7, 2, 0, 1, 1},  // only wood below its maximum
      {6, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    keeper->m_alWorkers[0] = c.gold;
    keeper->m_alWorkers[1] = c.wood;
    keeper->m_alWorkers[2] = c.gem;
    Workers(kept, 1, c.woodWorkers);
    Workers(free, 1, c.woodWorkers);
    EXPECT_EQ(Choose(kept), c.chosen) << c.gold << " " << c.wood << " " << c.gem << " with " << c.woodWorkers;
    EXPECT_EQ(Choose(free), 1) << c.woodWorkers;
  }
}

TEST_F(AITacticsResource, WithoutABaseNothingHappensNotEvenBalancing) {
  Peasant(10, 10);
  SAITestEconomy::stock[0] = 0;
  RunNodes(30000);
  EXPECT_EQ(tactic->m_dwThinkCount, 1u);
  EXPECT_EQ(tactic->m_BalanceTimer.m_dwLast, 1000u);
  EXPECT_TRUE(Harvests().empty());
}

TEST_F(AITacticsResource, IdleWorkersGetHarvestOrdersWithTheWoodFlag) {
  CAIP_Base* base = Base(20, 20);
  SEntity* mine = Site(base, 0, 24, 20);
  SEntity* oak = Site(base, 1, 16, 20);
  SAITestEconomy::stock[0] = 200;
  SAITestEconomy::stock[1] = 1000;
  CAIE_Gatherer* miner = Peasant(20, 22);
  CAIE_Gatherer* cutter = Peasant(20, 23);
  cutter->SetAssignedKind(1);
  RunNodes(4000);
  const std::vector<CAIOrder*> orders = Harvests();
  ASSERT_EQ(orders.size(), 2u);
  // The order of the harvester list; each once.
  EXPECT_TRUE(orders[0]->eidSecond.SameEntity(mine->Id));
  EXPECT_EQ(orders[0]->ucMode, 0);
  EXPECT_EQ(orders[0]->ucModeParam, 1);
  // The worker that remembers wood goes back to wood, with flag 0.
  EXPECT_TRUE(orders[1]->eidSecond.SameEntity(oak->Id));
  EXPECT_EQ(orders[1]->ucMode, 1);
  EXPECT_EQ(orders[1]->ucModeParam, 0);
  EXPECT_EQ(miner->GetAssignedKind(), 0);
  // A worker with an order waiting is not idle: no second order.
  RunNodes(8000);
  EXPECT_EQ(Harvests().size(), 2u);
}

TEST_F(AITacticsResource, AWorkerNearItsOnlyHarvestPlaceIsNotSentAway) {
  CAIP_Base* base = Base(6, 6);
  Site(base, 0, 10, 6, 5000.0f);
  SResourceTacticAnswers::limits[{base, 0}] = 0.0f;
  CAIE_Gatherer* worker = Peasant(11, 6);
  SAIHarvestLocation location;
  EXPECT_FALSE(tactic->FindHarvestLocation(worker->GetEntity(), 1, &location));
  EXPECT_FALSE(tactic->FindHarvestLocation(worker->GetEntity(), 0, &location));
  EXPECT_FALSE(tactic->AssignWorker(worker));
  EXPECT_EQ(AIArmyElementOf(worker->GetRecord(), false), nullptr);
  // Far enough away, the worker has a place to go to.
  CAIE_Gatherer* far = Peasant(60, 60);
  ASSERT_GE(base->DistanceTo(far->GetEntity()->mpPos, nullptr), 20.0f) << far->GetEntity()->mpPos.sp.x;
  ASSERT_TRUE(tactic->FindHarvestLocation(far->GetEntity(), 0, &location));
  EXPECT_EQ(location.pBase, base);
  // A base whose gold site holds less than 1000 is no place to go to.
  Site(base, 0, 10, 6, 999.0f);
  EXPECT_FALSE(tactic->FindHarvestLocation(far->GetEntity(), 0, &location));
}

TEST_F(AITacticsResource, BalancingMovesWorkersToGoldOnlyWhenNobodyMinesIt) {
  CAIP_Base* base = Base(20, 20);
  Site(base, 0, 24, 20);
  Site(base, 1, 16, 20);
  for (SHORT i = 0; i < 5; ++i) Peasant(static_cast<SHORT>(18 + i), 22);
  const struct {
    float headroom;
    float gold;
    LONG goldWorkers;
    size_t moved;
  } cases[] = {
      {0.0f, 50.0f, 0, 3},
      // Somebody mines gold already.
      {0.0f, 50.0f, 1, 0},
      // Headroom above 1 and gold above 100: nothing.
      {2.0f, 150.0f, 0, 0},
      // Gold above 100 and wood not low: nothing to move.
      {0.0f, 150.0f, 0, 0},
  };
  DWORD time = 16000;
  for (const auto& c : cases) {
    const_cast<CAIOrderPool&>(player->GetEvents()).Clear();
    SResourceTacticAnswers::headroom = c.headroom;
    SAITestEconomy::stock[0] = c.gold;
    SAITestEconomy::stock[1] = 1000;
    Workers(base, 0, c.goldWorkers);
    player->m_dwClock = time;
    player->m_bThinking = 1;
    tactic->BalanceWorkers();
    player->m_bThinking = 0;
    EXPECT_EQ(Harvests().size(), c.moved) << c.headroom << " " << c.gold << " " << c.goldWorkers;
    for (CAIOrder* order : Harvests()) EXPECT_EQ(order->ucMode, 0);
    time += 15000;
  }
}

TEST_F(AITacticsResource, TheDebugTextShowsEachResourcesStaffing) {
  CAIP_Base* base = Base(20, 20);
  EXPECT_EQ(Text(), "Gold 100.0 Wood 100.0 Gem 100.0");
  AIGetResMgr(player)->SetWorkerPlan(&plan, 0);
  for (BYTE r : {0, 0, 0, 0, 1, 1, 3, 3}) plan.Append(r, 0);
  // Not closed: every resource counts as staffed.
  EXPECT_EQ(Text(), "Gold 100.0 Wood 100.0 Gem 100.0");
  plan.Append(0, SAIWorkerPlan::kConditionStop);
  Workers(base, 0, 2);
  Workers(base, 1, 1);
  EXPECT_EQ(Text(), "Gold 50.0 Wood 50.0 Gem 0.0");
  // A closed plan without gem entries counts gem as staffed.
  SAIWorkerPlan noGem;
  for (BYTE r : {0, 0, 0, 0, 1, 1}) noGem.Append(r, 0);
  noGem.Append(0, SAIWorkerPlan::kConditionStop);
  AIGetResMgr(player)->SetWorkerPlan(&noGem, 0);
  EXPECT_EQ(Text(), "Gold 50.0 Wood 50.0 Gem 100.0");
}

TEST_F(AITacticsResource, ALoadedTacticKeepsBothLimitsAndItsBalanceTimer) {
  tactic->m_fWoodShareLimit = 30.0f;
  tactic->m_fGemGoldLimit = 150.0f;
  tactic->m_BalanceTimer.m_dwLast = 4321;
  tactic->m_BalanceTimer.m_dwDelay = 7;
  const std::vector<BYTE> bytes = Save(tactic);
  // The record's tail: the two limits and the timer.
  ASSERT_GE(bytes.size(), 20u);
  const BYTE* tail = bytes.data() + bytes.size() - 20;
  float limits[2];
  DWORD timer[3];
  std::memcpy(limits, tail, 8);
  std::memcpy(timer, tail + 8, 12);
  EXPECT_EQ(limits[0], 30.0f);
  EXPECT_EQ(limits[1], 150.0f);
  EXPECT_EQ(timer[0], 15000u);
  EXPECT_EQ(timer[1], 4321u);
  EXPECT_EQ(timer[2], 7u);
  tactic->Delete();
  DWORD code = 0;
  auto* loaded = dynamic_cast<CAITactics_Resource1*>(Load(bytes, &code));
  ASSERT_NE(loaded, nullptr) << std::hex << code;
  EXPECT_EQ(loaded->m_fWoodShareLimit, 30.0f);
  EXPECT_EQ(loaded->m_fGemGoldLimit, 150.0f);
  EXPECT_EQ(loaded->m_BalanceTimer.m_dwLast, 4321u);
  EXPECT_EQ(loaded->m_BalanceTimer.m_dwDelay, 7u);
  EXPECT_EQ(Save(loaded), bytes);
  // Another balance interval refuses the record.
  std::vector<BYTE> bad = bytes;
  const DWORD other = 14999;
  std::memcpy(bad.data() + bad.size() - 12, &other, 4);
  loaded->Delete();
  EXPECT_EQ(Load(bad, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  // A cut record.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 2);
  EXPECT_EQ(Load(cut, &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

class AIWorkerPlanRecord : public AITest {};

TEST_F(AIWorkerPlanRecord, ReadCountsAndConditionsAreChecked) {
  SAIWorkerPlan plan;
  plan.Append(0, 0);
  plan.Append(1, 2);
  const std::vector<BYTE> bytes = Bytes([&](CXxxMemStream& stream) { plan.Serialize(stream); });
  ASSERT_EQ(bytes.size(), 76u);
  auto read = [](std::vector<BYTE> data, SAIWorkerPlan* into) {
    CXxxMemStream in;
    in.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(data.size()), data.data());
    AIResetCheckWords(in);
    try {
      into->Serialize(in);
    } catch (CXxxCException& e) {
      return e.GetCode();
    }
    return DWORD{0};
  };
  SAIWorkerPlan back;
  EXPECT_EQ(read(bytes, &back), 0u);
  EXPECT_EQ(back.lCount, 2);
  EXPECT_EQ(back.aucCondition[1], 2);
  const struct {
    size_t at;
    BYTE value;
    DWORD code;
  } cases[] = {{0, 30, 0}, {0, 31, XXX_E_BADFORMAT}, {4, 3, XXX_E_BADFORMAT}, {38, 3, XXX_E_BADFORMAT}};
  for (const auto& c : cases) {
    std::vector<BYTE> changed = bytes;
    changed[c.at] = c.value;
    SAIWorkerPlan into;
    EXPECT_EQ(read(changed, &into), c.code) << c.at << " " << int(c.value);
    // A refused read leaves the plan as it was.
    if (c.code != 0) EXPECT_EQ(into.lCount, 0);
  }
}

}  // namespace
