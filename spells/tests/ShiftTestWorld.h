// The spell test world with item types and fixed unique ids: a test type
// takes a unique id the spells look for (in the global table and in every
// player's copy), or becomes an item whose chain is given; everything is
// put back afterwards.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/rules/EntityTriggers.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypes.h"

namespace spell_test {

class ShiftWorldTest : public SpellWorldTest {
 protected:
  void SetUp() override {
    SpellWorldTest::SetUp();
    GetEntityItemRegistry().Reset();
    w.Server()->m_iGameTime = 1000;
  }
  void TearDown() override {
    for (WORD type : m_Items)
      for (SEntityType* copy : Copies(type)) copy->EntityItemType.reset();
    for (auto it = m_SavedUids.rbegin(); it != m_SavedUids.rend(); ++it)
      for (SEntityType* copy : Copies(it->first)) copy->etiIndex.dwUniqueId = it->second;
    SetGlobalEntityTypes(w.World().Types().data(), kTestTypeCount);
    GetTriggerDefinitionTable().BeginGame(0);
    GetEntityItemRegistry().Reset();
    for (int a = 0; a < kPlayerSlotCount; ++a)
      for (int b = 0; b < kPlayerSlotCount; ++b) g_aPlayerRecords[a].aucRelations[b] = kRelationAlly;
    SpellWorldTest::TearDown();
  }

  // The type in the global table and its copies in the players' tables.
  std::vector<SEntityType*> Copies(WORD type) {
    std::vector<SEntityType*> copies{&w.World().Type(type)};
    for (int player = 0; player < kPlayerSlotCount; ++player)
      if (SEntityType* copy = GetPlayerEntityType(type, player); copy != nullptr && copy != copies[0])
        copies.push_back(copy);
    return copies;
  }
  void SetUid(WORD type, DWORD uid) {
    m_SavedUids.emplace_back(type, w.World().Type(type).etiIndex.dwUniqueId);
    for (SEntityType* copy : Copies(type)) copy->etiIndex.dwUniqueId = uid;
    SetGlobalEntityTypes(w.World().Types().data(), kTestTypeCount);
  }
  // The type becomes an item with a copy of the chain (taken over; none:
  // an item without a chain), the flags and the lifetime.
  void MakeItem(WORD type, DWORD uid, _TgActionChain* chain, DWORD flags = 0, DWORD lifetime = 0) {
    SetUid(type, uid);
    ChainPtr owned(chain);
    for (SEntityType* copy : Copies(type)) {
      auto record = std::make_unique<EntityItemType>();
      record->SettleType = 3;
      record->dwFlags = flags;
      record->dwLifeTime = lifetime;
      if (owned != nullptr) record->pAction.pChain = static_cast<_TgActionChain*>(owned->Clone());
      GetEntityItemRegistry().Register(record.get());
      copy->EntityItemType = std::move(record);
    }
    m_Items.push_back(type);
  }
  static void Enemies(int a, int b) {
    g_aPlayerRecords[a].aucRelations[b] = kRelationEnemy;
    g_aPlayerRecords[b].aucRelations[a] = kRelationEnemy;
  }
  void SetTime(LONG ms) { w.Server()->m_iGameTime = ms; }
  _EntityTriggerElement* Item(const SEntity* e, DWORD uid) { return g_pCAOnTrigger->FindEntityTrigger(e, uid); }

 private:
  std::vector<WORD> m_Items;
  std::vector<std::pair<WORD, DWORD>> m_SavedUids;
};

}  // namespace spell_test
