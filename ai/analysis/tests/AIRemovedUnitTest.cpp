// A unit that leaves the game reaches the computer player as its removed
// notification: its record lets the entity go, and with the record's
// world-unit element the unit's power leaves the power part's lists and
// the grids.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIPlayer.h"
#include "ai/entities/tests/AIServerWorldTest.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/death/DieController.h"
#include "world/tests/TestWorld.h"

namespace {

// The computer player of slot 1 hears the game server's messages.
class AIRemovedUnit : public AIServerWorldTest {
 protected:
  void SetUp() override {
    AIServerWorldTest::SetUp();
    g_aPlayerRecords[kAITestSlot].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
    g_aPlayerRecords[kAITestSlot].pAIHolder = new CAIPlayerHolder(kAITestSlot, m_pServer->m_pServerSide);
  }
  CAIPlayer& Player() { return *g_aPlayerRecords[kAITestSlot].pAIHolder->GetPlayer(); }
  // The notifications queued for the player: kind, code, data and entity
  // slot each.
  std::vector<std::vector<LONG>> Queued() {
    std::vector<std::vector<LONG>> queued;
    for (_VElement* at = Player().GetNotifications()->head; at != nullptr; at = at->next) {
      const auto* notification = dynamic_cast<const CSvMsg_1Entity1Param*>(at);
      queued.push_back({notification->type, notification->m_lValue, static_cast<LONG>(notification->m_dwData),
                        notification->m_eidEntity.wId});
    }
    return queued;
  }
  // The player hears what the hub holds (the world's entities' creations)
  // and handles it.
  void HandleQueued() {
    ProcessAIMessages(m_pServer->m_pServerSide);
    Player().ProcessNotifications();
  }

  // The player's world-unit element of the entity: the one its record's
  // set-up gave, or one made as the set-up makes it.
  CAIE_WorldUnit* Known(SEntity* entity) {
    CAIPlayer& player = Player();
    SAIEntity* record = player.GetEntityRecord(entity);
    if (record->pEntity != entity) record = &AIBindTestRecord(player, entity);
    if (record->apElements[eAIElementWorldUnit] == nullptr)
      record->apElements[eAIElementWorldUnit] = AICreateWorldUnitElement(player, *record, entity);
    return static_cast<CAIE_WorldUnit*>(record->apElements[eAIElementWorldUnit]);
  }

  // Spawns a fighter of the owner, lets the player hear of it and hands
  // back its world-unit element, tracked by the power part.
  CAIE_WorldUnit* Tracked(BYTE owner, SHORT x, SHORT y) {
    SEntity* entity = m_pWorld->SpawnOf(12, owner, x, y);
    EXPECT_NE(entity, nullptr);
    if (entity == nullptr) return nullptr;
    HandleQueued();
    CAIE_WorldUnit* unit = Known(entity);
    AIGetPowerPart(&Player())->TrackPower(unit);
    return unit;
  }
  // Takes the entity out of the game (the die part's final removal frees
  // its slot in the same frame) and hands the hub's messages on: what the
  // player was queued.
  std::vector<std::vector<LONG>> RemoveAndHandOn(SEntity* entity) {
    const EntityId id = entity->Id;
    g_pCADie->Remove(entity, 0);
    g_pCADie->Think();
    EXPECT_FALSE(entity->Id.SameEntity(id));
    ProcessAIMessages(m_pServer->m_pServerSide);
    return Queued();
  }
};

TEST_F(AIRemovedUnit, ARemovedUnitReachesTheComputerPlayerAndLeavesItsPower) {
  CAIPlayer& player = Player();
  SAIEntity& map = AIBindTestRecord(player, m_pWorld->MapEntity());
  map.apElements[eAIElementWorld] = AICreateWorldElement(player, map, m_pWorld->MapEntity());
  CAIE_World& world = *AIGetWorldElementOfMap(&player, m_pWorld->MapEntity()->Id);
  const DWORD empty = world.GetGridChecksum();

  // An enemy fighter the player knows, its power in the grid.
  CAIE_WorldUnit* unit = Tracked(kAITestEnemySlot, 20, 20);
  ASSERT_NE(unit, nullptr);
  const EntityId id = unit->GetEntity()->Id;
  SAIEntity& record = *unit->GetRecord();
  unit->m_Wanted.sX = 10;
  unit->m_Wanted.sY = 10;
  unit->m_Wanted.eidWorld = m_pWorld->MapEntity()->Id;
  unit->m_Wanted.lInner = 2;
  unit->m_Wanted.lOuter = 4;
  unit->m_Wanted.Weights = {AIPowerCount(1.5f), AIPowerCount(0.5f)};
  CAIP_Power& power = *AIGetPowerPart(&player);
  world.AddUnitPower(unit);
  ASSERT_NE(world.GetGridChecksum(), empty);
  ASSERT_EQ(power.GetTrackedUnits().count, 1);

  // The bridge hands the removal on as the removed notification (code 2,
  // no data), after the "killed" one (code 9).
  const std::vector<std::vector<LONG>> queued = RemoveAndHandOn(unit->GetEntity());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], (std::vector<LONG>{1, 9, 0, id.wId}));
  EXPECT_EQ(queued[1], (std::vector<LONG>{1, kAINotifyRemoved, 0, id.wId}));

  // The player's next notifications let the record go, and its element
  // takes the power out of the lists and the grid.
  player.ProcessNotifications();
  EXPECT_FALSE(record.HoldsEntity());
  EXPECT_EQ(record.apElements[eAIElementWorldUnit], nullptr);
  EXPECT_EQ(power.GetTrackedUnits().count, 0);
  EXPECT_EQ(power.GetWatchList().count, 0);
  EXPECT_EQ(world.GetRegisteredUnits().count, 0);
  EXPECT_EQ(world.GetGridChecksum(), empty);
  // The per-think sweep finds nothing left to drop.
  power.DropLeftUnits();
  EXPECT_EQ(power.GetTrackedUnits().count, 0);
}

// A unit of the player itself leaving the game goes the same way.
TEST_F(AIRemovedUnit, AnOwnUnitRemovedLeavesTheTrackedList) {
  CAIE_WorldUnit* unit = Tracked(kAITestSlot, 30, 30);
  ASSERT_NE(unit, nullptr);
  const EntityId id = unit->GetEntity()->Id;
  SAIEntity& record = *unit->GetRecord();
  const std::vector<std::vector<LONG>> queued = RemoveAndHandOn(unit->GetEntity());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued.back(), (std::vector<LONG>{1, kAINotifyRemoved, 0, id.wId}));
  Player().ProcessNotifications();
  EXPECT_FALSE(record.HoldsEntity());
  EXPECT_EQ(AIGetPowerPart(&Player())->GetTrackedUnits().count, 0);
}

}  // namespace
