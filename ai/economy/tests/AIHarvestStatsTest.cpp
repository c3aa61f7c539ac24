// The harvester list's statistics: workers and income per kind and phase,
// and their sums.
#include <gtest/gtest.h>

#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"

namespace {

using AIHarvestStats = AIEconomy;

TEST_F(AIHarvestStats, AnEmptyListGivesZeros) {
  CAIHarvesterList* list = AIGetResMgr(player)->GetHarvesterList();
  list->RecomputeHarvestStats();
  for (const auto& kind : list->GetHarvestStats().aEntries)
    for (const SAIHarvestEntry& entry : kind) {
      EXPECT_EQ(entry.wCount, 0);
      EXPECT_EQ(entry.fRate, 0.0f);
    }
}

TEST_F(AIHarvestStats, PhasesAddUpPerKind) {
  const struct {
    LONG kind;
    int phase;
    float workTime, amount;
  } workers[] = {
      {0, 0, 500.0f, 2.0f},  // 4 a second
      {0, 1, 250.0f, 1.0f},  // 4 a second
      {1, 0, 0.0f, 5.0f},    // no work time: no income, still counted
      {2, -1, 100.0f, 1.0f}, // harvests nothing: not counted
  };
  for (const auto& w : workers) {
    CAIE_Gatherer* gatherer = Gatherer(5, 5);
    auto& data = SAITestEconomy::workers[gatherer->GetEntity()];
    data.harvesting = w.phase < 0 ? -1 : w.kind;
    data.phase = w.phase;
    data.workTime = w.workTime;
    data.amount = w.amount;
  }
  CAIHarvesterList* list = AIGetResMgr(player)->GetHarvesterList();
  list->RecomputeHarvestStats();
  const SAIHarvestStats& stats = list->GetHarvestStats();
  EXPECT_EQ(stats.aEntries[0][0].wCount, 1);
  EXPECT_EQ(stats.aEntries[0][1].wCount, 1);
  EXPECT_EQ(stats.aEntries[0][2].wCount, 2);
  EXPECT_EQ(stats.aEntries[0][2].fRate, 8.0f);
  EXPECT_EQ(stats.aEntries[1][2].wCount, 1);
  EXPECT_EQ(stats.aEntries[1][2].fRate, 0.0f);
  EXPECT_EQ(stats.aEntries[2][2].wCount, 0);
  // Recomputed, not added to; cleared on demand.
  list->RecomputeHarvestStats();
  EXPECT_EQ(list->GetHarvestStats().aEntries[0][2].wCount, 2);
  list->ClearHarvestStats();
  EXPECT_EQ(list->GetHarvestStats().aEntries[0][2].wCount, 0);
  EXPECT_EQ(AIHarvestRate(0.0f, 3.0f), 0.0f);
  EXPECT_EQ(AIHarvestRate(-1.0f, 3.0f), 0.0f);
}

}  // namespace
