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
#include "world/attributes/Controllers.h"
#include "world/attributes/DieController.h"
#include "world/attributes/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"

namespace {

struct SVisualRun {
  std::vector<ULONGLONG> gathered;
  ULONGLONG positions = 0;
  int visuals = 0;
};

SVisualRun RunVisualScenario(bool withVisuals, int frames) {
  EnsureShapeTable();
  ResetPlayerRecords();
  EXPECT_EQ(NGameServerGlobals::Init(), 0u);
  EXPECT_TRUE(LoadTestSyncTable());
  InstallGameMapSide();
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  SVisualRun run;
  {
    CTestWorld world;
    if (withVisuals) {
      g_W3EntityControl.PreStartGame();
      g_W3EntityControl.Init(nullptr, nullptr);
    }
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_BUILDING, TT_TREE};
    std::vector<SEntity*> units;
    for (int i = 0; i < 15; ++i) {
      const CellPos cell{static_cast<SHORT>(8 + i * 6), static_cast<SHORT>(10 + (i * 11) % 60), 0};
      SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 5],
                                                     static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(unit, nullptr);
      if (unit != nullptr) units.push_back(unit);
    }
    DWORD lastGathering = 0;
    for (int frame = 0; frame < frames; ++frame) {
      if (frame == 40) g_pCADie->Kill(units[1], 0, 0, nullptr, 255);
      if (frame % 15 == 0) {
        for (SEntity* unit : units) {
          MovePart* part = g_pCAMove->GetMovePart(unit);
          if (part == nullptr || unit->DeadTime != 0) continue;
          SEntity* goal = units[CSyncRand::st_Global.Next() % units.size()];
          part->GetMoveTarget()->SetTargetEntity(goal, 1, 0);
          part->SetActionState(CAMove::eThinkMoving);
        }
      }
      server->Think();
      if (withVisuals) g_W3EntityControl.Think();
      if (server->m_pGameServerCrc->GetGatherings() != lastGathering) {
        lastGathering = server->m_pGameServerCrc->GetGatherings();
        run.gathered.push_back(server->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
      }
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
  }
  delete server;
  RemoveGameMapSide();
  NGameServerGlobals::Release();
  ResetPlayerRecords();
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
