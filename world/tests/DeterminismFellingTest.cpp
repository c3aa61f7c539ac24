// Felling in the determinism scenario: workers of two players fell standing
// trees with their axes, wait for the fall, take the wood home and deliver
// it, run twice from the same synchronised random stream.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/harvest/tests/HarvestFellingSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/math/FastMath.h"

namespace {

// One run's outcome, compared field by field between two runs. frames grows by one entry per
// Think, gathered only when the server has made a new gathering, so the two differ in length.
struct SFellingRun {
  std::vector<ULONGLONG> gathered;  // the container's check value at each gathering
  std::vector<ULONGLONG> frames;    // per frame: loads, positions and the trees' hit points
  float delivered[2] = {0.0f, 0.0f};
  int felled = 0;
};

// Sets up both sides, gives the orders at frame 8 and records after every Think. Nothing returns
// early, so the globals changed here are put back at the end even when a creation fails.
SFellingRun RunFellingScenario(int frames) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  // This global outlives the run, so its old value is kept for the tests that follow.
  const LONG visibility = g_lVisibilityMode;
  g_lVisibilityMode = kVisibilityModeAllVisible;
  w.Main()->MakeCurrent();
  w.SetFrame(1);
  w.Server()->m_iGameTime = 5000;
  WeaponShell axe;
  MakeHarvestFellingAxe(axe);
  SHarvestFellingValues values;
  values.fWalk = 0.35f;
  values.fCapacity = 8.0f;
  values.fWorkTime = 20.0f;
  values.fTreeWood = 16.0f;
  values.dwFallMs = 400;
  PrepareHarvestFellingTypes(w.World(), &axe, values);
  // Wood already held at the start is subtracted at the end, so only the run's gain counts as
  // delivered.
  const float before[2] = {g_aPlayerRecords[1].afResources[kResourceKindWood],
                           g_aPlayerRecords[2].afResources[kResourceKindWood]};
  std::vector<SEntity*> workers;
  std::vector<SEntity*> trees;
  auto make = [&w](WORD type, SHORT x, SHORT y, BYTE owner) {
    return w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                              nullptr, 0.0f);
  };
  for (BYTE owner = 1; owner <= 2; ++owner) {
    const SHORT y = owner == 1 ? 16 : 44;
    SEntity* home = make(TT_BUILDING, 14, y, owner);
    EXPECT_NE(home, nullptr);
    if (home == nullptr) continue;
    home->dwFlags2 |= 8u << kResourceKindWood;
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(home)) site->Progress = 100.0f;
    // Each worker stands beside its tree of the world's slot.
    for (int i = 0; i < 3; ++i) {
      // Three rows, four cells apart, around the home's row: 12, 16 and 20 for y = 16, and 40, 44
      // and 48 for y = 44.
      const SHORT ty = static_cast<SHORT>(y + 4 * i - 4);
      SEntity* t = make(TT_TREE, 28, ty, kEntityOwnerNeutral);
      SEntity* e = make(TT_WORKER, 27, ty, owner);
      EXPECT_NE(t, nullptr);
      EXPECT_NE(e, nullptr);
      // A failed pair is left out of both vectors, so the same index still names a worker and the
      // tree beside it.
      if (t == nullptr || e == nullptr) continue;
      trees.push_back(t);
      workers.push_back(e);
    }
  }
  SFellingRun run;
  DWORD lastGathering = 0;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == 8) {
      // Each worker takes its own tree or, drawn from the synchronised
      // stream, its neighbour's.
      for (std::size_t i = 0; i < workers.size(); ++i) {
        // Workers 0 to 2 belong to the first player and 3 to 5 to the second; base keeps a drawn
        // neighbour on the worker's own side.
        const std::size_t base = i < 3 ? 0 : 3;
        // Each worker takes exactly one draw, whichever tree results. When the draw divides by 4,
        // worker 4 gets tree 3 + 5 % 3 = 5 and worker 5 wraps round to tree 3. Two workers may
        // share a tree.
        const std::size_t pick = CSyncRand::st_Global.Next() % 4 == 0 ? base + (i + 1) % 3 : i;
        EXPECT_TRUE(g_pCAHarvest->StartHarvest(workers[i], trees[pick], 0, 0, 0));
      }
    }
    w.Server()->Think();
    ULONGLONG sum = 0;
    // Bit patterns are summed, so the smallest rounding difference shows. The factors 3, 5 and 7
    // keep x, y and hit points apart: swapped coordinates change the sum. The ull suffix makes the
    // products 64 bits wide.
    for (SEntity* e : workers) {
      sum += FloatBits(g_pCAHarvest->GetCarriedAmount(e));
      sum += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
    }
    // Trees are read through the pointers kept from the start, so their records must last until
    // the final frame, felled or not.
    for (SEntity* t : trees) sum += FloatBits(t->fHp) * 7ull;
    run.frames.push_back(sum);
    // Not every frame brings a gathering; comparing the counter stores each check value once.
    if (w.Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = w.Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
  }
  for (SEntity* t : trees) run.felled += g_pCAOnGather->IsReady(t) ? 1 : 0;
  run.delivered[0] = g_aPlayerRecords[1].afResources[kResourceKindWood] - before[0];
  run.delivered[1] = g_aPlayerRecords[2].afResources[kResourceKindWood] - before[1];
  g_lVisibilityMode = visibility;
  // Undone while the world w still exists, in the reverse order of the setup.
  RemoveGameMapSide();
  return run;
}

TEST(DeterminismFelling, WorkersOfTwoPlayersFellTreesAndDeliverTheSameTwice) {
  const SFellingRun first = RunFellingScenario(700);
  const SFellingRun second = RunFellingScenario(700);
  ASSERT_EQ(first.frames.size(), 700u);
  // Two runs in which nobody worked would also be equal; the checks on felled trees and delivered
  // wood rule that out.
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.felled, second.felled);
  EXPECT_EQ(first.delivered[0], second.delivered[0]);
  EXPECT_EQ(first.delivered[1], second.delivered[1]);
  // Trees were felled on both sides and their wood came home.
  EXPECT_GT(first.felled, 0);
  EXPECT_GT(first.delivered[0], 0.0f);
  EXPECT_GT(first.delivered[1], 0.0f);
  // Stops the test here if nothing was gathered, since back() on an empty vector is undefined.
  ASSERT_FALSE(first.gathered.empty());
  // Pinned.
  EXPECT_EQ(first.gathered.back(), 155647829833ull);
  EXPECT_EQ(first.frames.back(), 52920803004ull);
  // 48 is the whole wood of three trees at 16 each, carried home in loads of at most 8. Comparing
  // bits allows no rounding.
  EXPECT_EQ(FloatBits(first.delivered[0]), FloatBits(48.0f));
  // The second player's feller waits for its falling tree and works it as
  // the first player's does.
  EXPECT_EQ(FloatBits(first.delivered[1]), FloatBits(48.0f));
  // Three trees on each of the two sides, so none is left standing.
  EXPECT_EQ(first.felled, 6);
}

}  // namespace
