// The visual side reads the simulation and never writes it: a game whose
// visual entities think after every server frame gives the same check
// values as the same game without them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/tests/VisualGameSupport.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"

namespace {

struct SVisualRun {
  std::vector<ULONGLONG> gathered;
  ULONGLONG positions = 0;
  int visuals = 0;
};

SVisualRun RunVisualScenario(bool withVisuals, int frames) {
  CVisualTestServer game;
  SVisualRun run;
  CTestWorld world;
  if (withVisuals) {
    g_W3EntityControl.PreStartGame();
    g_W3EntityControl.Init(nullptr, nullptr);
  }
  const std::vector<SEntity*> units = SpawnVisualTestUnits(world, 8, 6, 10, 11, 60);
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == 40) g_pCADie->Kill(units[1], 0, 0, nullptr, 255);
    if (frame % 15 == 0) SendVisualTestUnitsToRandomGoals(units);
    game.Server()->Think();
    if (withVisuals) g_W3EntityControl.Think();
    game.Gather(run.gathered);
  }
  for (SEntity* unit : units) {
    DWORD bits[2] = {};
    std::memcpy(&bits[0], &unit->fpPos.x, 4);
    std::memcpy(&bits[1], &unit->fpPos.y, 4);
    run.positions = run.positions * 31 + bits[0] + 7ull * bits[1];
  }
  if (withVisuals) {
    run.visuals = g_W3EntityControl.GetMobileList().count + g_W3EntityControl.GetStaticList()->count;
    g_W3EntityControl.EndGame();
  }
  return run;
}

TEST(DeterminismVisual, ThinkingVisualEntitiesLeaveTheCheckValuesAlone) {
  const SVisualRun without = RunVisualScenario(false, 120);
  const SVisualRun with = RunVisualScenario(true, 120);
  // Gatherings on frames 30, 60, 90 and 120.
  ASSERT_EQ(without.gathered.size(), 4u);
  EXPECT_EQ(without.gathered, with.gathered);
  EXPECT_EQ(without.positions, with.positions);
  // Every unit, building and tree of the game got its visual entity.
  EXPECT_EQ(with.visuals, 15);
  // Pinned.
  EXPECT_EQ(with.gathered.back(), 40728789381ull);
  EXPECT_EQ(with.positions, 9549158962475958272ull);
}

}  // namespace
