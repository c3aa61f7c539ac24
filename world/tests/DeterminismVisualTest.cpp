// The visual side reads the simulation and never writes it: a game whose
// visual entities think after every server frame gives the same check
// values as the same game without them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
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
#include "world/tests/ContinueSupport.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/math/FastMath.h"

namespace {

struct SVisualRun {
  std::vector<ULONGLONG> gathered;
  ULONGLONG positions = 0;
  int visuals = 0;
  // Per frame: the units' positions and hit points.
  std::vector<ULONGLONG> frames;
};

// A save of the game with its visual side.
struct SVisualSave {
  SWorldSave world;
  std::vector<BYTE> visual;
};

// The scenario to `frames`; with saveAfter, the game as it stood after that
// many frames goes into `save`; with `load`, the game starts from that save
// at its frame instead of from its placements.
SVisualRun RunVisualScenario(bool withVisuals, int frames, int saveAfter = -1, SVisualSave* save = nullptr,
                             const SVisualSave* load = nullptr) {
  CVisualTestServer game;
  SVisualRun run;
  CTestWorld world;
  std::vector<SEntity*> units;
  int start = 0;
  if (load == nullptr) {
    if (withVisuals) {
      g_W3EntityControl.PreStartGame();
      g_W3EntityControl.Init(nullptr, nullptr);
    }
    units = SpawnVisualTestUnits(world, 8, 6, 10, 11, 60);
  } else {
    EXPECT_EQ(LoadTestWorld(game.Server(), load->world, units), 0u);
    start = load->world.frame;
    if (withVisuals) {
      std::vector<BYTE> bytes = load->visual;
      CXxxMemStream stream;
      stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
      g_W3EntityControl.PreStartGame();
      g_W3EntityControl.Init(nullptr, &stream);
    }
  }
  for (SEntity* unit : units) EXPECT_NE(unit, nullptr);
  for (int frame = start; frame < frames; ++frame) {
    if (frame == saveAfter && save != nullptr) {
      SaveTestWorld(game.Server(), frame, units, save->world);
      if (withVisuals) {
        CXxxDArrayBase array;
        CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
        g_W3EntityControl.Serialize(stream);
        save->visual.assign(array.items, array.items + array.count);
      }
    }
    if (frame == 40) g_pCADie->Kill(units[1], 0, 0, nullptr, 255);
    if (frame % 15 == 0) SendVisualTestUnitsToRandomGoals(units);
    game.Server()->Think();
    if (withVisuals) g_W3EntityControl.Think();
    game.Gather(run.gathered);
    ULONGLONG sum = 0;
    for (const SEntity* unit : units) sum = sum * 31 + FloatBits(unit->fpPos.x) + 7ull * FloatBits(unit->fpPos.y) + FloatBits(unit->fHp);
    run.frames.push_back(sum);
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

// The game with its visual side saved while the units walk to their first
// goals, after the second orders and just before the first unit falls:
// each save continued in a
// new game (its visual entities made again from the save) goes on as the
// uninterrupted one, frame by frame, with every visual entity.
TEST(DeterminismVisual, SavedAtThreeFramesTheGameAndItsVisualsGoOnAlike) {
  const SVisualRun whole = RunVisualScenario(true, 120);
  for (int saveAfter : {10, 25, 39}) {
    SCOPED_TRACE("saved after frame " + std::to_string(saveAfter));
    SVisualSave save;
    RunVisualScenario(true, saveAfter + 1, saveAfter, &save);
    ASSERT_FALSE(save.world.server.empty());
    const SVisualRun loaded = RunVisualScenario(true, 120, -1, nullptr, &save);
    ASSERT_EQ(loaded.frames.size(), static_cast<std::size_t>(120 - saveAfter));
    EXPECT_EQ(loaded.frames, std::vector<ULONGLONG>(whole.frames.begin() + saveAfter, whole.frames.end()));
    EXPECT_EQ(loaded.positions, whole.positions);
    EXPECT_EQ(loaded.visuals, whole.visuals);
  }
}

}  // namespace
