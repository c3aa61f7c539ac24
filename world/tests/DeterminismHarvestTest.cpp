// Harvesting in the determinism scenario: workers of two players take wood
// from trees, carry it home and deliver it until a tree runs out, run twice
// from the same synchronised random stream.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/HarvestScenario.h"
#include "world/tests/TestWorld.h"
#include "world/math/FastMath.h"

namespace {

struct SHarvestRun {
  std::vector<ULONGLONG> gathered;  // the container's check value at each gathering
  std::vector<ULONGLONG> loads;     // per frame: the bit patterns of the loads
  float delivered[2] = {0.0f, 0.0f};
  int ranOut = 0;
};

SHarvestRun RunHarvestScenario(int frames) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  w.Main()->MakeCurrent();
  HarvestScenarioTypes(w, 20.0f);
  w.SetFrame(1);
  const float before[2] = {g_aPlayerRecords[1].afResources[kResourceKindWood],
                           g_aPlayerRecords[2].afResources[kResourceKindWood]};
  std::vector<SEntity*> workers;
  std::vector<SEntity*> trees;
  HarvestScenarioPlace(w, 4, trees, workers);
  SHarvestRun run;
  DWORD lastGathering = 0;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == 8) {
      // Each worker is sent to a tree drawn from the synchronised stream.
      for (std::size_t i = 0; i < workers.size(); ++i) {
        const std::size_t base = workers[i]->Owner == 1 ? 0 : 4;
        SEntity* t = trees[base + CSyncRand::st_Global.Next() % 4];
        EXPECT_TRUE(g_pCAHarvest->StartHarvest(workers[i], t, 0, 0, 0));
      }
    }
    w.Server()->Think();
    ULONGLONG loads = 0;
    for (SEntity* e : workers) {
      loads += FloatBits(g_pCAHarvest->GetCarriedAmount(e));
      loads += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
    }
    run.loads.push_back(loads);
    if (w.Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = w.Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
  }
  for (SEntity* t : trees) run.ranOut += g_pCAOnGather->IsEmpty(t) ? 1 : 0;
  run.delivered[0] = g_aPlayerRecords[1].afResources[kResourceKindWood] - before[0];
  run.delivered[1] = g_aPlayerRecords[2].afResources[kResourceKindWood] - before[1];
  RemoveGameMapSide();
  return run;
}

TEST(DeterminismHarvest, WorkersOfTwoPlayersHarvestAndDeliverTheSameTwice) {
  const SHarvestRun first = RunHarvestScenario(600);
  const SHarvestRun second = RunHarvestScenario(600);
  ASSERT_EQ(first.loads.size(), 600u);
  EXPECT_EQ(first.loads, second.loads);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.ranOut, second.ranOut);
  EXPECT_EQ(first.delivered[0], second.delivered[0]);
  EXPECT_EQ(first.delivered[1], second.delivered[1]);
  // Both players got every tree's wood home (three trees of 20 each were
  // worked), and those trees ran out.
  EXPECT_GT(first.delivered[0], 0.0f);
  EXPECT_GT(first.delivered[1], 0.0f);
  EXPECT_GE(first.ranOut, 1);
  ASSERT_FALSE(first.gathered.empty());
  // Pinned.
  EXPECT_EQ(first.gathered.back(), 135751636655ull);
  EXPECT_EQ(first.loads.back(), 53108464254ull);
  EXPECT_EQ(first.delivered[0], 60.0f);
  EXPECT_EQ(first.delivered[1], 60.0f);
  EXPECT_EQ(first.ranOut, 6);
}

}  // namespace
