// Production saved half-way: a hall of player 1 (a building with shelter
// data but no level of its own, as the sample town hall) trains soldiers
// one after the other; the game is saved while a soldier is in training,
// loaded into a new game and run on. Each frame after the load the hall's
// queue and its soldiers stand as in the game that was never saved, and
// the last soldier comes out on the same frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/production/tests/ProductionTestSupport.h"
#include "world/entities/EntitySave.h"
#include "world/tests/ContinueSupport.h"
#include "world/math/FastMath.h"

namespace {

constexpr int kProdContinueFrames = 160;
// Ten frames of work per soldier.
constexpr float kProdContinueBuildTime = 333.0f;

struct SProdContinueRun {
  // Per frame: the queue, the running item's progress and every soldier.
  std::vector<ULONGLONG> frames;
  // Per frame: the soldiers of player 1.
  std::vector<int> soldiers;
};

struct SProdContinueSave : SServerSave {
  EntityId hall;
};

// The hall's type: a producer with shelter data and no interior map.
void ProdContinueTypes(ProductionWorld& world) {
  auto shelter = std::make_unique<OnShelterShell>();
  shelter->wType = 1;
  world.Type(TT_BUILDING).OnShelterShell = std::move(shelter);
  world.Type(TT_SOLDIER).OnProduceShell->fBuildTime = kProdContinueBuildTime;
}

void ProdContinueFrames(ProductionWorld& world, SEntity* hall, int from, int to, SProdContinueRun& run) {
  for (int frame = from; frame < to; ++frame) {
    world.w->Server()->Think();
    ULONGLONG sum = g_pCAProduce->GetQueuedCount(hall) * 1000003ull;
    if (const ProduceItem* item = g_pCAProduce->GetRunningItem(hall, 0)) sum += FloatBits(item->fProgress) * 7ull;
    int soldiers = 0;
    CEntityManager& manager = world.w->World().Manager();
    for (DWORD slot = 1; slot <= manager.GetHighestSlot(); ++slot) {
      const SEntity* e = &manager.GetTable()[slot];
      if (e->Id.uqId == 0 || e->pType != &world.Type(TT_SOLDIER)) continue;
      ++soldiers;
      sum += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
    }
    run.frames.push_back(sum);
    run.soldiers.push_back(soldiers);
  }
}

SProdContinueRun ProdContinueWhole(int saveAfter, SProdContinueSave* save) {
  ProductionWorld world;
  ProdContinueTypes(world);
  SEntity* hall = world.Make(TT_BUILDING, 20, 20);
  EXPECT_NE(hall, nullptr);
  SProdContinueRun run;
  if (hall == nullptr) return run;
  EXPECT_NE(hall->GetOnShelter(), nullptr);
  for (DWORD i = 0; i < 4; ++i) EXPECT_TRUE(g_pCAProduce->Order(hall, &world.Type(TT_SOLDIER), hall, i, 0));
  for (int frame = 0; frame < kProdContinueFrames; ++frame) {
    ProdContinueFrames(world, hall, frame, frame + 1, run);
    if (frame + 1 != saveAfter || save == nullptr) continue;
    SaveServerBytes(world.w->Server(), *save);
    save->hall = hall->Id;
  }
  return run;
}

SProdContinueRun ProdContinueLoaded(const SProdContinueSave& save, int from, DWORD& loadResult) {
  ProductionWorld world;
  ProdContinueTypes(world);
  SProdContinueRun run;
  loadResult = LoadServerBytes(world.w->Server(), save);
  if (loadResult != 0) return run;
  SEntity* hall = RemappedLoadedId(save.hall).Resolve();
  EXPECT_NE(hall, nullptr);
  if (hall == nullptr) return run;
  ProdContinueFrames(world, hall, from, kProdContinueFrames, run);
  return run;
}

TEST(DeterminismProductionContinue, AHallSavedWhileItTrainsTrainsOnAsInTheUninterruptedGame) {
  const SProdContinueRun whole = ProdContinueWhole(0, nullptr);
  ASSERT_EQ(whole.soldiers.size(), static_cast<std::size_t>(kProdContinueFrames));
  // Four soldiers come out of the hall, one every ten frames or so.
  EXPECT_EQ(whole.soldiers.back(), 4);
  // Saved while the second soldier trains (one is out) and while the last
  // one trains.
  for (int saveAfter : {15, 35}) {
    SCOPED_TRACE(saveAfter);
    SProdContinueSave save;
    const SProdContinueRun first = ProdContinueWhole(saveAfter, &save);
    ASSERT_EQ(first.frames, whole.frames);
    ASSERT_LT(whole.soldiers[static_cast<std::size_t>(saveAfter - 1)], 4);
    DWORD loadResult = 0;
    const SProdContinueRun loaded = ProdContinueLoaded(save, saveAfter, loadResult);
    ASSERT_EQ(loadResult, 0u);
    ASSERT_EQ(loaded.frames.size(), static_cast<std::size_t>(kProdContinueFrames - saveAfter));
    EXPECT_EQ(loaded.soldiers, std::vector<int>(whole.soldiers.begin() + saveAfter, whole.soldiers.end()));
    EXPECT_EQ(loaded.frames, std::vector<ULONGLONG>(whole.frames.begin() + saveAfter, whole.frames.end()));
  }
}

}  // namespace
