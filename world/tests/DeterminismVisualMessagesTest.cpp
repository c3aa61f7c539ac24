// The visual side's message handlers read the simulation and never write
// it: a game whose visual entities take every message (deaths, removals,
// damage stages, build and upgrade phases, production, garrison and trigger
// effects, remembering, morphs) and draw their decorations gives the same
// check values and the same synchronised stream as the same game without
// a visual side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/objects/W3Object.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/tables/SlotObjectListTable.h"
#include "gamedata/entities/VisualSet.h"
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

struct SVisMsgRun {
  std::vector<ULONGLONG> gathered;
  DWORD syncDraw = 0;
  int attachments = 0;
};

// The messages the server does not post by itself in this game, posted as
// their posters would: production, build and upgrade phases, garrison
// effects, remembering.
void VisMsgPost(GameServer* server, BYTE kind, const SEntity* e, LONG number, DWORD time, const SEntity* second = nullptr) {
  server->PostMessage(kind, &e->Id, second != nullptr ? &second->Id : nullptr, 0, number,
                      reinterpret_cast<void*>(static_cast<std::uintptr_t>(time)));
}

SVisMsgRun RunVisualMessagesScenario(bool withVisuals, int frames) {
  CVisualTestServer game;
  GameServer* server = game.Server();
  SVisMsgRun run;
  {
    CTestWorld world;
    // Objects and shells that make the handlers attach and draw.
    CW3Object object;
    object.InitFromModel(nullptr, nullptr, "effect", CW3ModelData{}, std::vector<SW3Animation>(1), false, 0, nullptr);
    CW3ObjectInstance instance{&object, 0};
    SBuildPhase phases;
    phases.ucFlags = 1;
    for (int i = 0; i < 3; ++i) {
      SBuildPhaseStep step;
      step.dwStartEffectDuration = 200;
      step.dwFlags = static_cast<DWORD>(i & 1);
      step.pStartEffect = &instance;
      step.pObject = &instance;
      phases.Phases.Add(step);
    }
    SSlotObjectList slot;
    slot.cFlags = 0x0F;
    slot.objects.resize(2);
    slot.objects[0].pObject = &instance;
    slot.objects[1].pObject = &instance;
    SEntityType& building = world.Type(TT_BUILDING);
    building.OnBuildShell->pBuildPhase = &phases;
    building.DieShell = std::make_unique<DieShell>();
    building.DieShell->pDieByFire = &phases;
    building.SlotShell = std::make_unique<SlotShell>();
    building.SlotShell->slotGroups.resize(1);
    building.SlotShell->slotGroups[0].lists = {&slot, &slot};
    building.SlotShell->destroySlotGroups.resize(3);
    for (SSlotGroup& group : building.SlotShell->destroySlotGroups) group.lists = {&slot};
    for (SVisualSet* set : {&building.vsLiving, &building.ProduceShell->vsEffect, &building.OnGarrisonShell->vsEffect}) {
      set->items.assign(1, SVisualItem{});
      set->items[0].pObject = &instance;
    }
    SeedVisualSetRandom(5);

    if (withVisuals) {
      g_W3EntityControl.PreStartGame();
      g_W3EntityControl.Init(nullptr, nullptr);
    }
    const std::vector<SEntity*> units = SpawnVisualTestUnits(world, 8, 6, 10, 11, 60);
    for (int frame = 0; frame < frames; ++frame) {
      const DWORD now = static_cast<DWORD>(server->m_iGameTime);
      if (frame == 40) g_pCADie->Kill(units[1], 0, 0, nullptr, 255);
      if (frame == 50) g_pCADie->Kill(units[6], 0, 0, nullptr, 255);
      if (frame % 15 == 0) SendVisualTestUnitsToRandomGoals(units);
      // The buildings (every fifth unit from the fourth) go through their
      // phases, take damage and are repaired, produce and garrison.
      for (std::size_t b = 3; b < units.size(); b += 5) {
        SEntity* site = units[b];
        const int step = frame % 30;
        if (step < 4) VisMsgPost(server, 35, site, step, now);
        if (step == 5) VisMsgPost(server, 34, site, 3 - frame / 30 % 3, now);
        if (step == 8) VisMsgPost(server, 36, site, 4, now);
        if (step == 10) VisMsgPost(server, 19, site, 0, now);
        if (step == 12) VisMsgPost(server, 20, units[0], 0, now, site);
        if (step == 14) VisMsgPost(server, 37, site, frame / 30 % 4, now);
        if (step == 16) VisMsgPost(server, 43, site, 0, now);
        if (step == 18) VisMsgPost(server, 44, site, 0, now);
        if (step == 20) VisMsgPost(server, 25, site, 0, now);
        if (step == 22) VisMsgPost(server, 7, site, 0, now);
      }
      server->Think();
      if (withVisuals) g_W3EntityControl.Think();
      game.Gather(run.gathered);
    }
    run.syncDraw = CSyncRand::st_Global.Next();
    if (withVisuals) {
      for (_VElementChain* list : {&g_W3EntityControl.GetMobileList(), g_W3EntityControl.GetStaticList(),
                                   &g_W3EntityControl.GetDyingList()}) {
        for (_VElement* e = list->head; e != nullptr; e = e->next) run.attachments += static_cast<CW3Entity*>(e)->m_Attachments.count;
      }
      g_W3EntityControl.EndGame();
    }
  }
  return run;
}

TEST(DeterminismVisualMessages, HandlersAndDecorationsLeaveTheCheckValuesAlone) {
  const SVisMsgRun without = RunVisualMessagesScenario(false, 120);
  const SVisMsgRun with = RunVisualMessagesScenario(true, 120);
  ASSERT_EQ(without.gathered.size(), 4u);
  EXPECT_EQ(without.gathered, with.gathered);
  EXPECT_EQ(without.syncDraw, with.syncDraw);
  // The visual side did attach effects.
  EXPECT_GT(with.attachments, 0);
  // Pinned.
  EXPECT_EQ(with.gathered.back(), 40713552262ull);
  EXPECT_EQ(with.attachments, 27);
  const SVisMsgRun again = RunVisualMessagesScenario(true, 120);
  EXPECT_EQ(again.gathered, with.gathered);
  EXPECT_EQ(again.attachments, with.attachments);
}

}  // namespace
