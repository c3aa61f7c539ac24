// The visibility and entity answers are queries: asking every one of them
// for every entity and player between the frames of one run leaves the
// container's check values equal to those of a run that asks nothing.
#include <gtest/gtest.h>

#include <vector>

#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityVisibility.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Every answer for every entity of the table and every player slot, and
// for each pair of the entities; what they answer is summed so that nothing
// is left out.
DWORD AskEveryVisibilityAnswer(const std::vector<SEntity*>& units) {
  DWORD answers = 0;
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    for (int player = 0; player < kPlayerSlotCount; ++player) {
      bool visible = false;
      bool unexplored = false;
      bool fog = false;
      GetEntityVisibility(e, player, &visible, &unexplored, &fog);
      answers += visible + unexplored + fog;
      answers += IsEntityDetectedByPlayer(e, player) + IsEntityConcealedFromPlayer(e, player) +
                 IsEntityVisibleToViewer(e, player);
    }
    answers += g_EntityInfo.IsFullyConcealing(e) + static_cast<DWORD>(g_EntityInfo.GetRelationToViewer(e)) +
               g_EntityInfo.IsEnemyOfViewer(e) + g_EntityInfo.IsFriendOfViewer(&e->Owner) +
               g_EntityInfo.IsSelectable(e) + g_EntityInfo.IsGarrisoned(e) + g_EntityInfo.IsEnteringGarrison(e) +
               g_EntityInfo.IsGoingToHost(e, nullptr) + g_EntityInfo.IsGarrisonIdle(e) +
               g_EntityInfo.GetGarrisonedFlag(e) + g_EntityInfo.HasFlag(e, 99) + CanReceiveResource(e, 1) +
               HasResourceOfKind(e, 99) + static_cast<DWORD>(g_EntityInfo.GetSelectPriority(e)) +
               g_EntityInfo.HasSpecialTrigger(e) + static_cast<DWORD>(g_EntityInfo.GetFirstTriggerValue(e)) +
               g_EntityInfo.DiedRecently(e) + static_cast<DWORD>(g_EntityInfo.GetLandId(e)) +
               g_EntityInfo.IsSelectableOnLayer(e, GetEntityWorld(e)) +
               (g_EntityInfo.GetTerrainHeightAt(e->mpPos) > 0.0f);
    DWORD start = 0;
    DWORD end = 0;
    answers += g_EntityInfo.GetTimedTriggerSpan(e, &start, &end);
    SEntityTriggerIterator triggers(e);
    answers += triggers.First(nullptr, nullptr);
  }
  for (SEntity* a : units)
    for (SEntity* b : units) answers += AreEntitiesEnemies(a, b) + AreEntitiesFriends(a, b);
  return answers;
}

struct SVisibilityRun {
  std::vector<ULONGLONG> gathered;
  DWORD answers = 0;
};

SVisibilityRun RunVisibilityScenario(bool ask) {
  EnsureShapeTable();
  ResetPlayerRecords();
  EXPECT_EQ(NGameServerGlobals::Init(), 0u);
  EXPECT_TRUE(LoadTestSyncTable());
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  SVisibilityRun run;
  {
    CTestWorld world;
    g_ucLocalPlayerSlot = 0;
    g_ucLocalVisionSlot = 0;
    g_aPlayerRecords[0].aucRelations[1] = kRelationEnemy;
    g_aPlayerRecords[0].aucRelations[2] = kRelationNeutral;
    g_aPlayerRecords[1].abVisionGives[2] = 1;
    g_aPlayerRecords[0].abOwnerMarks[1] = 1;
    CMapGrid* grid = world.MapEntity()->GetOnShelter()->pMapGrid;
    grid->InitPlayerViews(0x7);
    // Player 0 has explored the lower half and sees a strip of it.
    for (DWORD y = 0; y < grid->m_dwHeight / 2; ++y)
      for (DWORD x = 0; x < grid->m_dwWidth; ++x) {
        grid->GetPlayerView(0)->MarkExplored(x, y);
        if (y % 8 < 3) grid->GetPlayerView(0)->GetCell(x, y)->ucLitCount = 1;
      }
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER, TT_BUILDING, TT_TOWER};
    std::vector<SEntity*> units;
    for (int i = 0; i < 12; ++i) {
      const CellPos cell{static_cast<SHORT>(8 + i * 9), static_cast<SHORT>(10 + (i * 13) % 100), 0};
      SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 6],
                                                     static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(unit, nullptr);
      if (unit != nullptr) units.push_back(unit);
    }
    DWORD lastGathering = 0;
    for (int frame = 0; frame < 90; ++frame) {
      // Every unit drifts towards a drawn goal and loses a little health.
      for (SEntity* unit : units) {
        const SEntity* goal = units[CSyncRand::st_Global.Next() % units.size()];
        Vec3 pos = unit->fpPos;
        pos.x += goal->fpPos.x > pos.x ? 0.5f : (goal->fpPos.x < pos.x ? -0.5f : 0.0f);
        pos.y += goal->fpPos.y > pos.y ? 0.5f : (goal->fpPos.y < pos.y ? -0.5f : 0.0f);
        CAOnWorld::PlaceEntity(unit, pos, true, nullptr);
        unit->SetHp(unit->fHp - 0.125f);
      }
      if (frame == 40) g_pCADie->Kill(units[3], 0, 0, nullptr, 255);
      if (ask) run.answers += AskEveryVisibilityAnswer(units);
      server->Think();
      if (ask) run.answers += AskEveryVisibilityAnswer(units);
      if (server->m_pGameServerCrc->GetGatherings() != lastGathering) {
        lastGathering = server->m_pGameServerCrc->GetGatherings();
        run.gathered.push_back(server->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
      }
    }
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
  return run;
}

TEST(DeterminismVisibility, AskingEveryAnswerBetweenFramesLeavesTheCheckValuesEqual) {
  const SVisibilityRun quiet = RunVisibilityScenario(false);
  const SVisibilityRun asked = RunVisibilityScenario(true);
  // Frames 2 to 91: gatherings on frames 30, 60 and 90.
  ASSERT_EQ(quiet.gathered.size(), 3u);
  EXPECT_EQ(quiet.gathered, asked.gathered);
  EXPECT_NE(quiet.gathered.front(), quiet.gathered.back());
  // The answers were asked, and not all of them said no.
  EXPECT_GT(asked.answers, 0u);
  // Asking again in a third run answers the same.
  const SVisibilityRun again = RunVisibilityScenario(true);
  EXPECT_EQ(again.answers, asked.answers);
  EXPECT_EQ(again.gathered, asked.gathered);
}

}  // namespace
