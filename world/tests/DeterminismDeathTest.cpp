// Deaths in the shared scenario: kills, forced kills and removals, corpses
// that run out, a resurrection, an aura and a timed trigger run the same
// frames twice, with equal check values at every gathering; a fallen
// building's mark fades and a converted building changes sides.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DiePart.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

constexpr int kDeathFrames = 640;

struct SDeathRun {
  std::vector<ULONGLONG> gathered;
  std::vector<ULONGLONG> frames;
  int removed = 0;
  // What the scenario went through: the resurrection, the timed trigger
  // (held at frame 30, gone at 90) and the aura (held at 90, gone at 130).
  bool resurrected = false;
  bool converted = false;
  std::vector<int> triggerCounts;
};

// Per frame: the death state of every record in use and the triggers held.
ULONGLONG DeathFrameSum() {
  SSum64 sum;
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    sum.AddUInt32(e->Id.uqId);
    sum.AddUInt32(e->DeadTime);
    if (const CDiePart* part = g_pCADie->GetDiePart(e)) {
      sum.AddUInt32(part->m_ucActionState);
      sum.AddUInt32(part->m_dwDeathFrame);
      sum.AddUInt32(part->m_ucDeathKind);
    }
    sum.AddInt32(g_pCAOnTrigger->GetTriggerCount(e));
    // A dead building's fading mark.
    if (const OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(e)) {
      sum.AddUInt32(site->BonusKind);
      DWORD bits = 0;
      std::memcpy(&bits, &site->BonusValue, sizeof bits);
      sum.AddUInt32(bits);
    }
  }
  return sum.Get();
}

SDeathRun RunDeathScenario() {
  EnsureShapeTable();
  ResetPlayerRecords();
  EXPECT_EQ(NGameServerGlobals::Init(), 0u);
  EXPECT_TRUE(LoadTestSyncTable());
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  SDeathRun run;
  {
    CTestWorld world;
    g_aPlayerRecords[0].aucRelations[1] = kRelationEnemy;
    g_aPlayerRecords[1].aucRelations[0] = kRelationEnemy;
    // Corpses of 10 frames that can rise again; a timed item and an aura
    // item borrowed from the trees and the mines.
    for (WORD t : {TT_WORKER, TT_SOLDIER, TT_ARCHER}) {
      world.Type(t).DieShell->dwDieDuration = 300;
      world.Type(t).DieShell->cFlags = kDieShellResurrectable;
      world.Type(t).DieShell->fXpValue = 3.0f;
      world.Type(t).DieShell->afGiveResource.af[0] = 1.0f;
    }
    GetEntityItemRegistry().Reset();
    for (WORD t : {TT_TREE, TT_GOLDMINE}) {
      world.Type(t).EntityItemType = std::make_unique<EntityItemType>();
      GetEntityItemRegistry().Register(world.Type(t).EntityItemType.get());
    }
    world.Type(TT_TREE).etiIndex.dwUniqueId = kTimedTriggerTypeUniqueId;
    SetGlobalEntityTypes(&world.Type(0), kTestTypeCount);
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_BUILDING};
    std::vector<EntityId> ids;
    for (int i = 0; i < 12; ++i) {
      const CellPos cell{static_cast<SHORT>(10 + i * 8), static_cast<SHORT>(12 + (i * 17) % 90), 0};
      SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 4],
                                                     static_cast<BYTE>(i % 2), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(unit, nullptr);
      if (unit != nullptr) ids.push_back(unit->Id);
    }
    const auto unit = [&](int i) { return ids[static_cast<std::size_t>(i) % ids.size()].GetRecord(); };
    _EntityTriggerElement* aura = nullptr;
    DWORD lastGathering = 0;
    for (int frame = 0; frame < kDeathFrames; ++frame) {
      // Drawn hits on the living.
      for (int i = 0; i < 3; ++i) {
        SEntity* victim = unit(static_cast<int>(CSyncRand::st_Global.Next() % ids.size()));
        if (victim != nullptr && victim->DeadTime == 0 && !g_pCADie->IsDying(victim))
          victim->SetHp(victim->fHp - static_cast<float>(CSyncRand::st_Global.Next() % 7));
      }
      if (frame == 5) g_pCAOnTrigger->AddTimedItemTrigger(unit(1), 2000);
      if (frame == 6) {
        aura = new _EntityTriggerElement(&world.Type(TT_GOLDMINE), unit(2)->Id);
        aura->m_dwFlags |= kTriggerAura;
        g_pCAOnTrigger->AddEntityTrigger(unit(2), aura, false);
      }
      // The aura is renewed until frame 100, then runs out at the next tick.
      if (aura != nullptr && frame < 100 && g_pCAOnTrigger->GetTriggerCount(unit(2)) > 0)
        aura->m_dwStartTime = static_cast<DWORD>(server->m_iGameTime + GameServer::kGameTimePerFrame);
      if (frame == 10) g_pCADie->Kill(unit(0), 0, 0x08, unit(1), 255);
      if (frame == 12) g_pCADie->ForceKill(unit(4), 0);
      if (frame == 14) g_pCADie->Remove(unit(8), 0);
      if (frame == 20) g_pCADie->Kill(unit(5), 0, 0, nullptr, 1);
      if (frame == 40 && g_pCADie->CanBeResurrected(unit(5))) g_pCADie->Resurrect(unit(5));
      // A building falls and its mark fades; another changes sides.
      if (frame == 25) g_pCADie->Kill(unit(7), 0, 0x08, unit(2), 255);
      if (frame == 45 && unit(11) != nullptr) run.converted = g_pCADie->ConvertOwner(unit(11), 0) != unit(11);
      // Every living unit below 10 hit points dies by a drawn killer.
      for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
        SEntity* e = unit(i);
        if (e == nullptr || e->DeadTime != 0 || g_pCADie->IsDying(e) || e->fHp >= 10.0f) continue;
        g_pCADie->Kill(e, 0, 0x08, unit(static_cast<int>(CSyncRand::st_Global.Next() % ids.size())), 255);
      }
      server->Think();
      run.frames.push_back(DeathFrameSum());
      if (frame == 60 && unit(5) != nullptr)
        run.resurrected = unit(5)->DeadTime == 0 && g_pCADie->GetDiePart(unit(5))->m_dwResurrectFrame != 0;
      if (frame == 30 || frame == 90 || frame == 130)
        run.triggerCounts.push_back(g_pCAOnTrigger->GetTriggerCount(unit(1)) * 10 +
                                    g_pCAOnTrigger->GetTriggerCount(unit(2)));
      if (server->m_pGameServerCrc->GetGatherings() != lastGathering) {
        lastGathering = server->m_pGameServerCrc->GetGatherings();
        run.gathered.push_back(server->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
      }
    }
    for (const EntityId& id : ids) run.removed += id.GetRecord() == nullptr;
    for (WORD t : {TT_TREE, TT_GOLDMINE}) world.Type(t).EntityItemType.reset();
    GetEntityItemRegistry().Reset();
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
  return run;
}

TEST(DeterminismDeath, KillsCorpsesAndTriggersRunTheSameTwice) {
  const SDeathRun first = RunDeathScenario();
  const SDeathRun second = RunDeathScenario();
  ASSERT_EQ(first.frames.size(), static_cast<std::size_t>(kDeathFrames));
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.removed, second.removed);
  // The forced kill, the removal and at least one corpse that ran out.
  EXPECT_GE(first.removed, 3);
  EXPECT_TRUE(first.resurrected);
  EXPECT_TRUE(first.converted);
  EXPECT_EQ(first.triggerCounts, (std::vector<int>{11, 1, 0}));
  ASSERT_FALSE(first.gathered.empty());
  // Pinned: a change of the death steps moves it.
  EXPECT_EQ(first.gathered.back(), 163100034326ull);
  EXPECT_EQ(first.removed, 6);
}

}  // namespace
