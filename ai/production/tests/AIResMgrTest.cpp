// The resource manager's step and its resource questions: which kind it
// wants gathered, how many workers gather a kind and their share, and the
// once-a-second step that is never taken while paused or outside the think.
#include <gtest/gtest.h>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkerPlan.h"
#include "gamedata/entities/ConstructionShells.h"

namespace {

// A resource tactic with a fixed answer.
class CWantingTactic : public CAIThink, public IAIResourceWant {
 public:
  CWantingTactic(CAIPlayer* player, bool wants) : m_bWants(wants) { InitThink(player, 0); }
  CWantingTactic(const CWantingTactic& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CWantingTactic, "CAITactics_Resource1")
  bool WantsAnyResource() const override { return m_bWants; }

 private:
  bool m_bWants;
};

// Any plan: the manager only asks whether one is set.
SAIWorkerPlan g_AIResMgrTestPlan;
SAIWorkerPlan* const kPlan = &g_AIResMgrTestPlan;

class AIResMgr : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    manager = AIGetResMgr(player);
  }
  // Workers stand side by side along x, and m_nWorkers runs on across calls, so a later call
  // places its workers beside the earlier ones: three workers take x 5 to 7, the next one 8. The
  // phase alternates between 0 and 1, so a group of two or more covers both.
  void Harvesting(LONG kind, int count) {
    for (int i = 0; i < count; ++i) {
      CAIE_Gatherer* gatherer = Gatherer(static_cast<SHORT>(5 + m_nWorkers++), 5);
      SAITestEconomy::workers[gatherer->GetEntity()].harvesting = kind;
      SAITestEconomy::workers[gatherer->GetEntity()].phase = i % 2;
    }
  }
  // One step inside the think at the AI time.
  void StepAt(DWORD time) {
    player->m_dwClock = time;
    player->m_bThinking = 1;
    manager->Step();
    player->m_bThinking = 0;
  }
  // Reads what the last recount stored; a worker added since then does not show until the
  // statistics are computed again.
  WORD HarvestCount(LONG kind) const { return manager->GetHarvesterList()->GetHarvestStats().aEntries[kind][2].wCount; }

  CAIP_ResMgr* manager = nullptr;
  int m_nWorkers = 0;
};

TEST_F(AIResMgr, TheKindWantedWithoutAResourceTactic) {
  // Without a plan the answer is no, even where the plan kind equals the kind asked for. With one,
  // plan kind 0 accepts kinds 0 and 1 but not 2, and plan kind 2 accepts kind 2. Plan kind 3
  // refuses even kind 3, and kAIAnyKind is refused under both plan kinds tried.
  const struct {
    bool plan;
    BYTE planKind;
    LONG kind;
    bool wanted;
  } cases[] = {
      {false, 0, 0, false}, {false, 1, 1, false}, {true, 0, 0, true},   {true, 0, 1, true},
      {true, 0, 2, false},  {true, 1, 0, false},  {true, 2, 2, true},   {true, 3, 3, false},
      {true, 0, kAIAnyKind, false},               {true, 1, kAIAnyKind, false},
  };
  for (const auto& c : cases) {
    manager->SetWorkerPlan(c.plan ? kPlan : nullptr, c.planKind);
    EXPECT_EQ(manager->WantsResourceKind(c.kind), c.wanted) << c.plan << " " << int(c.planKind) << " " << c.kind;
  }
}

// The tactic overrides the worker plan both ways: yes even for kind 3, no even for kind 0. The
// last tactic says no, so the yes for kind 0 after the loop shows that a deleted tactic is no
// longer asked.
TEST_F(AIResMgr, AResourceTacticAnswersForEveryKind) {
  manager->SetWorkerPlan(kPlan, 0);
  for (bool wants : {true, false}) {
    auto* tactic = AINew<CWantingTactic>(player, player, wants);
    player->AddThinkNode(tactic);
    for (LONG kind : {0, 1, 2, 3, kAIAnyKind}) EXPECT_EQ(manager->WantsResourceKind(kind), wants);
    tactic->Delete();
  }
  EXPECT_TRUE(manager->WantsResourceKind(0));
  EXPECT_FALSE(manager->WantsResourceKind(3));
}

// The base of the share leaves out kind 2. With 1, 2, 3 and 1 workers on kinds 0 to 3 the base is
// 1 + 2 + 1 = 4, so kind 2 has 3 / 4 = 75 percent, and the shares of all kinds can add up to more
// than 100.
TEST_F(AIResMgr, WorkersOnAKindAndTheirShare) {
  EXPECT_EQ(manager->WorkerShareOfKind(0), CAIP_ResMgr::kNoWorkersShare);
  Harvesting(2, 3);
  manager->GetHarvesterList()->RecomputeHarvestStats();
  // Kind 2 workers alone are no base for a share.
  EXPECT_EQ(manager->WorkerShareOfKind(2), CAIP_ResMgr::kNoWorkersShare);
  Harvesting(0, 1);
  Harvesting(1, 2);
  Harvesting(3, 1);
  manager->GetHarvesterList()->RecomputeHarvestStats();
  EXPECT_EQ(manager->CountWorkersOnKind(2), 3u);
  EXPECT_EQ(manager->CountWorkersOnKind(1), 2u);
  EXPECT_EQ(manager->CountWorkersOnKind(4), 0u);
  EXPECT_EQ(manager->WorkerShareOfKind(2), 75.0f);
  EXPECT_EQ(manager->WorkerShareOfKind(1), 50.0f);
  EXPECT_EQ(manager->WorkerShareOfKind(3), 25.0f);
}

TEST_F(AIResMgr, TheStepRunsOnceASecondInsideTheThinkAndNotWhilePaused) {
  world.TypeOf(kAIEcoTownHall).dwFlags |= kAIDropOffTypeFlag;
  CAIE_Depot* hall = Depot(30, 30);
  SAIDepotStats stats;
  // A marker that no real count would give here: once it reads 0, the step has recounted the
  // depot.
  stats.aKinds[0].wCount1 = 4;
  hall->SetStats(stats);
  Harvesting(1, 1);
  // Outside the think nothing happens.
  player->m_dwClock = 5000;
  manager->Step();
  EXPECT_EQ(HarvestCount(1), 0);
  manager->SetPaused(true);
  StepAt(5000);
  EXPECT_EQ(HarvestCount(1), 0);
  // The calls outside the think and while paused did not use up the timer, so the step at the same
  // 5000 still fires; the next is due at 6000.
  manager->SetPaused(false);
  StepAt(5000);
  EXPECT_EQ(HarvestCount(1), 1);
  // The register's update counted the depot again (nothing around it).
  EXPECT_EQ(hall->GetStats().aKinds[0].wCount1, 0);
  Harvesting(1, 1);
  StepAt(5999);
  EXPECT_EQ(HarvestCount(1), 1);
  StepAt(6000);
  EXPECT_EQ(HarvestCount(1), 2);
}

TEST_F(AIResMgr, TheTotalCostOfAType) {
  EXPECT_EQ(CAIP_ResMgr::GetTypeTotalCost(nullptr), 0.0f);
  SEntityType& tower = world.TypeOf(kAIEcoTower);
  // Both shells are dropped so that no price from the test world enters the sum, which then runs
  // over the resources: 100 + 25.5 = 125.5.
  tower.OnProduceShell.reset();
  tower.OnBuildShell.reset();
  EXPECT_EQ(CAIP_ResMgr::GetTypeTotalCost(&tower), 0.0f);
  tower.OnBuildShell = std::make_unique<OnBuildShell>();
  tower.OnBuildShell->resources.af[0] = 100.0f;
  tower.OnBuildShell->resources.af[3] = 25.5f;
  EXPECT_EQ(CAIP_ResMgr::GetTypeTotalCost(&tower), 125.5f);
}

}  // namespace
