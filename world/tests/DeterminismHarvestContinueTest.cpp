// Harvesting saved half-way: workers of two players carry wood from felled
// trees to their homes; the game is saved while some of them rest at home
// after a delivery and others walk, loaded into a new game and run on. Each
// frame after the load the workers carry and stand as in the game that was
// never saved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/areas/AreaGameHooks.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ContinueSupport.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/HarvestScenario.h"
#include "world/tests/TestWorld.h"
#include "world/math/FastMath.h"

namespace {

struct SHarvestContinueRun {
  // Per frame: the carried loads and positions of the workers.
  std::vector<ULONGLONG> loads;
  // Per frame: how many workers rest at home after a delivery, and how
  // many walk.
  std::vector<int> resting;
  std::vector<int> walking;
  // Per frame: how many walk home with a load.
  std::vector<int> homeward;
  // Per worker at the end: its harvest step.
  std::vector<int> steps;
};

struct SHarvestContinueSave : SServerSave {
  std::vector<EntityId> workers;
};

void HarvestContinueFrames(CAttributeTestWorld& w, const std::vector<SEntity*>& workers, int from, int to,
                           SHarvestContinueRun& run) {
  for (int frame = from; frame < to; ++frame) {
    w.Server()->Think();
    ULONGLONG loads = 0;
    int resting = 0;
    int walking = 0;
    int homeward = 0;
    for (SEntity* e : workers) {
      loads += FloatBits(g_pCAHarvest->GetCarriedAmount(e));
      loads += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
      const CHarvestPart* part = g_pCAHarvest->GetHarvestPart(e);
      resting += part != nullptr && part->m_ucActionState == eHarvestUnGarrisonFromHome ? 1 : 0;
      walking += g_pCAMove->IsMoving(e) ? 1 : 0;
      homeward += part != nullptr && part->m_ucActionState == eHarvestGarrisonToHome && g_pCAMove->IsMoving(e) ? 1 : 0;
    }
    run.loads.push_back(loads);
    run.resting.push_back(resting);
    run.walking.push_back(walking);
    run.homeward.push_back(homeward);
  }
}

void HarvestContinueFinish(const std::vector<SEntity*>& workers, SHarvestContinueRun& run) {
  for (SEntity* e : workers) {
    const CHarvestPart* part = g_pCAHarvest->GetHarvestPart(e);
    run.steps.push_back(part != nullptr ? part->m_ucActionState : -1);
  }
}

SHarvestContinueRun HarvestContinueWhole(int frames, int saveAfter, SHarvestContinueSave* save) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  // Passive moves as in a started game (a load installs the hook again).
  InstallAreaGameHooks();
  w.Main()->MakeCurrent();
  HarvestScenarioTypes(w, 40.0f);
  w.SetFrame(1);
  std::vector<SEntity*> workers;
  std::vector<SEntity*> trees;
  HarvestScenarioPlace(w, 3, trees, workers);
  SHarvestContinueRun run;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == 8) {
      for (std::size_t i = 0; i < workers.size(); ++i) {
        const std::size_t base = workers[i]->Owner == 1 ? 0 : 3;
        SEntity* t = trees[base + CSyncRand::st_Global.Next() % 3];
        EXPECT_TRUE(g_pCAHarvest->StartHarvest(workers[i], t, 0, 0, 0));
      }
    }
    HarvestContinueFrames(w, workers, frame, frame + 1, run);
    if (frame + 1 == saveAfter && save != nullptr) {
      SaveServerBytes(w.Server(), *save);
      for (SEntity* e : workers) save->workers.push_back(e->Id);
    }
  }
  HarvestContinueFinish(workers, run);
  RemoveGameMapSide();
  return run;
}

SHarvestContinueRun HarvestContinueLoaded(const SHarvestContinueSave& save, int from, int frames, DWORD& loadResult) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  w.Main()->MakeCurrent();
  HarvestScenarioTypes(w, 40.0f);
  SHarvestContinueRun run;
  loadResult = LoadServerBytes(w.Server(), save);
  if (loadResult == 0) {
    std::vector<SEntity*> workers;
    for (const EntityId& id : save.workers) workers.push_back(RemappedLoadedId(id).Resolve());
    HarvestContinueFrames(w, workers, from, frames, run);
    HarvestContinueFinish(workers, run);
  }
  RemoveGameMapSide();
  return run;
}

// Saves the game after saveAfter frames, loads it into a new game and runs
// both to kFrames: the loaded one must go on as the whole one.
void HarvestContinueExpectAlike(const SHarvestContinueRun& whole, int saveAfter, int frames) {
  SHarvestContinueSave save;
  const SHarvestContinueRun first = HarvestContinueWhole(saveAfter, saveAfter, &save);
  EXPECT_EQ(first.loads, std::vector<ULONGLONG>(whole.loads.begin(), whole.loads.begin() + saveAfter));
  DWORD loadResult = 0;
  const SHarvestContinueRun loaded = HarvestContinueLoaded(save, saveAfter, frames, loadResult);
  ASSERT_EQ(loadResult, 0u);
  ASSERT_EQ(loaded.loads.size(), static_cast<std::size_t>(frames - saveAfter));
  EXPECT_EQ(loaded.loads, std::vector<ULONGLONG>(whole.loads.begin() + saveAfter, whole.loads.end())) << saveAfter;
  EXPECT_EQ(loaded.resting, std::vector<int>(whole.resting.begin() + saveAfter, whole.resting.end())) << saveAfter;
  EXPECT_EQ(loaded.steps, whole.steps) << saveAfter;
}

TEST(DeterminismHarvestContinue, WorkersSavedWhileDeliveringWorkOnAsInTheUninterruptedGame) {
  constexpr int kFrames = 700;
  const SHarvestContinueRun whole = HarvestContinueWhole(kFrames, 0, nullptr);
  ASSERT_EQ(whole.loads.size(), static_cast<std::size_t>(kFrames));
  // The first frame after 100 with a worker part-way through its rest at
  // home after a delivery while another walks.
  int saveAfter = 0;
  for (int frame = 110; frame < kFrames - 100 && saveAfter == 0; ++frame) {
    bool restingAWhile = whole.walking[frame] > 0;
    for (int back = 0; back < 7; ++back) restingAWhile = restingAWhile && whole.resting[frame - back] > 0;
    if (restingAWhile) saveAfter = frame + 1;
  }
  ASSERT_NE(saveAfter, 0);
  HarvestContinueExpectAlike(whole, saveAfter, kFrames);
  // The workers did go on working after the load: they still moved and
  // rested.
  EXPECT_NE(whole.loads[saveAfter], whole.loads.back());
  int restsAfter = 0;
  for (std::size_t i = static_cast<std::size_t>(saveAfter); i < whole.resting.size(); ++i) restsAfter += whole.resting[i];
  EXPECT_GT(restsAfter, 0);
}

// Saved at frames where workers walk home with their loads (every fifth
// such frame, up to eight): each continued game goes on alike.
TEST(DeterminismHarvestContinue, WorkersSavedOnTheirWayHomeWalkOnAsInTheUninterruptedGame) {
  constexpr int kFrames = 500;
  const SHarvestContinueRun whole = HarvestContinueWhole(kFrames, 0, nullptr);
  ASSERT_EQ(whole.homeward.size(), static_cast<std::size_t>(kFrames));
  int saves = 0;
  int seen = 0;
  for (int frame = 100; frame < kFrames - 50 && saves < 8; ++frame) {
    if (whole.homeward[frame] == 0 || seen++ % 5 != 0) continue;
    ++saves;
    HarvestContinueExpectAlike(whole, frame + 1, kFrames);
  }
  EXPECT_EQ(saves, 8);
}

// Saved while the first workers walk to their trees, while they fell and
// while the first loads go home: each continued game goes on alike.
TEST(DeterminismHarvestContinue, WorkersSavedAtThreeFramesWorkOnAsInTheUninterruptedGame) {
  constexpr int kFrames = 500;
  const SHarvestContinueRun whole = HarvestContinueWhole(kFrames, 0, nullptr);
  ASSERT_EQ(whole.loads.size(), static_cast<std::size_t>(kFrames));
  for (int saveAfter : {20, 40, 250}) {
    SCOPED_TRACE("saved after frame " + std::to_string(saveAfter));
    HarvestContinueExpectAlike(whole, saveAfter, kFrames);
  }
}

}  // namespace
