// Item types for the spell-action tests: test types turned into items (an
// EntityItemType record on the global type and on the players' own copies),
// and their keys.
#pragma once

#include <memory>
#include <vector>

#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/rules/EntityTriggers.h"
#include "spells/items/SettleSpells.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"

namespace spell_item_test {

// Makes the types items until it goes.
class CItemTypes {
 public:
  explicit CItemTypes(CTestWorld& world) : m_World(world) { GetEntityItemRegistry().Reset(); }
  ~CItemTypes() {
    for (WORD index : m_Indices) {
      for (int player = 0; player < 4; ++player)
        if (SEntityType* copy = GetPlayerEntityType(index, player)) copy->EntityItemType.reset();
      m_World.Type(index).EntityItemType.reset();
    }
    GetTriggerDefinitionTable().BeginGame(0);
    GetEntityItemRegistry().Reset();
  }
  CItemTypes(const CItemTypes&) = delete;
  CItemTypes& operator=(const CItemTypes&) = delete;

  // The type becomes an item of the settle kind (3: any number of them
  // stack) with the flags; its key.
  SEntityTypeKey Make(WORD index, DWORD flags = 0, BYTE kind = 3) {
    auto record = std::make_unique<EntityItemType>();
    record->SettleType = kind;
    record->dwFlags = flags;
    GetEntityItemRegistry().Register(record.get());
    m_World.Type(index).EntityItemType = std::move(record);
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(index, player))
        if (copy != &m_World.Type(index) && copy->EntityItemType == nullptr)
          copy->EntityItemType = std::make_unique<EntityItemType>(*m_World.Type(index).EntityItemType);
    m_Indices.push_back(index);
    return SEntityTypeKey{index, m_World.Type(index).etiIndex.dwUniqueId};
  }

 private:
  CTestWorld& m_World;
  std::vector<WORD> m_Indices;
};

inline int Carried(const SEntity* e, const SEntityTypeKey& key) {
  return g_pCAOnTrigger->CountEntityTriggers(e, key.dwUniqueId);
}

}  // namespace spell_item_test
