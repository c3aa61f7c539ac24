/*
 * Forwards every call to the one trigger definition table, so the registry object holds no state
 * of its own.
 */
#include "world/entities/EntityItemRegistry.h"

#include "gameserver/rules/EntityTriggers.h"

void CEntityItemRegistry::Reset() {
  // The count of fixed definitions goes to BeginGame, so item bits start behind them again.
  CTriggerDefinitionTable& table = GetTriggerDefinitionTable();
  table.BeginGame(static_cast<int>(table.GetFixed().size()));
}

void CEntityItemRegistry::Register(const EntityItemType* item) {
  (void)GetTriggerDefinitionTable().AssignItemBit(item, nullptr);
}

// Both outputs stay untouched when this returns false, so test the result before reading them.
bool CEntityItemRegistry::GetBit(const EntityItemType* item, DWORD* byteIndex, BYTE* mask) const {
  const STriggerBitAssignment* definition = GetTriggerDefinitionTable().FindItemBit(item);
  if (definition == nullptr) return false;
  *byteIndex = definition->Position.ucByteIndex;
  *mask = definition->Position.ucMask;
  return true;
}

DWORD CEntityItemRegistry::GetCount() const {
  return static_cast<DWORD>(GetTriggerDefinitionTable().GetItemCount());
}

CEntityItemRegistry& GetEntityItemRegistry() {
  static CEntityItemRegistry registry;
  return registry;
}
