// Production and morphing in the determinism scenario: a building trains
// soldiers (as many as the synchronised stream draws) and runs a research,
// a worker upgrades by morphing into a soldier and a flier lands and morphs
// into its ground form; run twice from the same start.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/production/tests/ProductionTestSupport.h"
#include "world/math/FastMath.h"

namespace {

constexpr int kProductionRunFrames = 150;

struct SProductionRun {
  std::vector<ULONGLONG> gathered;  // the container's check value at each gathering
  std::vector<ULONGLONG> frames;    // per frame: queue, resources and unit positions
  int soldiers = 0;
  float gold = 0.0f;
  DWORD researched = 0;
};

SProductionRun RunProductionScenario() {
  SProductionRun run;
  ProductionWorld world;
  world.Type(TT_FLYER).cTerrainIndex = 1;
  SEntity* producer = world.Make(TT_BUILDING, 20, 20);
  SEntity* worker = world.Make(TT_WORKER, 30, 24);
  SEntity* flier = world.Make(TT_FLYER, 36, 30);
  EXPECT_NE(producer, nullptr);
  EXPECT_NE(worker, nullptr);
  EXPECT_NE(flier, nullptr);
  if (producer == nullptr || worker == nullptr || flier == nullptr) return run;
  const EntityId workerId = worker->Id;
  const EntityId flierId = flier->Id;
  DWORD lastGathering = 0;
  for (int frame = 0; frame < kProductionRunFrames; ++frame) {
    if (frame == 5) {
      const DWORD count = 2 + CSyncRand::st_Global.Next() % 3;
      for (DWORD i = 0; i < count; ++i)
        EXPECT_TRUE(g_pCAProduce->Order(producer, &world.Type(TT_SOLDIER), producer, i, 0));
      EXPECT_TRUE(g_pCAProduce->Order(producer, &world.Type(TT_ARCHER), producer, 0, 0));
    }
    if (frame == 20) g_pCAMorph->QueueMorph(workerId.Resolve(), TestTypeUniqueId(TT_SOLDIER), 0);
    if (frame == 40) g_pCAMorph->QueueMorph(flierId.Resolve(), TestTypeUniqueId(TT_SOLDIER), 0);
    world.w->Server()->Think();
    ULONGLONG sum = g_pCAProduce->GetQueuedCount(producer) * 1000003ull;
    sum += FloatBits(g_aPlayerRecords[1].afResources[0]);
    if (const ProduceItem* item = g_pCAProduce->GetRunningItem(producer, 0)) sum += FloatBits(item->fProgress) * 7ull;
    CEntityManager& manager = world.w->World().Manager();
    for (DWORD slot = 1; slot <= manager.GetHighestSlot(); ++slot) {
      const SEntity* e = &manager.GetTable()[slot];
      if (e->Id.uqId == 0 || e->pType == nullptr) continue;
      sum += (FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull + FloatBits(e->fHp)) *
             e->pType->etiIndex.index;
    }
    run.frames.push_back(sum);
    if (world.w->Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = world.w->Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(world.w->Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
  }
  CEntityManager& manager = world.w->World().Manager();
  for (DWORD slot = 1; slot <= manager.GetHighestSlot(); ++slot) {
    const SEntity* e = &manager.GetTable()[slot];
    if (e->Id.uqId != 0 && e->pType == &world.Type(TT_SOLDIER)) ++run.soldiers;
  }
  // The worker and the flier kept their ids through their morphs.
  EXPECT_EQ(workerId.Resolve() != nullptr ? workerId.Resolve()->pType : nullptr, &world.Type(TT_SOLDIER));
  EXPECT_EQ(flierId.Resolve() != nullptr ? flierId.Resolve()->pType : nullptr, &world.Type(TT_SOLDIER));
  run.gold = g_aPlayerRecords[1].afResources[0];
  run.researched = g_aPlayerRecords[1].adwTypeState[TT_ARCHER];
  return run;
}

TEST(DeterminismProduction, ABuildingTrainsAndResearchesAndUnitsMorphTheSameTwice) {
  const SProductionRun first = RunProductionScenario();
  const SProductionRun second = RunProductionScenario();
  ASSERT_EQ(first.frames.size(), static_cast<std::size_t>(kProductionRunFrames));
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.soldiers, second.soldiers);
  EXPECT_EQ(first.gold, second.gold);
  EXPECT_EQ(first.researched, 1u);
  ASSERT_FALSE(first.gathered.empty());
  // Pinned: three soldiers drawn and trained, plus the worker and the flier
  // that became soldiers.
  EXPECT_EQ(first.gathered.back(), 28250203922ull);
  EXPECT_EQ(first.frames.back(), 329173467136ull);
  EXPECT_EQ(first.soldiers, 5);
  EXPECT_EQ(first.gold, 850.0f);
}

}  // namespace
