#include "spells/items/ItemGiving.h"

#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

const SEntityType* GetItemTypeOfKey(const SEntityTypeKey& key, const SEntity* tableOwner) {
  if (key.dwUniqueId == 0 || key.dwIndex > 0xFFFFu) return nullptr;
  const int index = static_cast<int>(key.dwIndex);
  const SEntityType* type = tableOwner != nullptr ? GetPlayerEntityType(index, tableOwner->Owner) : nullptr;
  return type != nullptr ? type : GetEntityType(index);
}

_EntityTriggerElement* GiveItemOfKey(SEntity* holder, const SEntityTypeKey& key, const SEntity* tableOwner,
                                     const SEntity* source) {
  if (holder == nullptr || g_pCAOnTrigger == nullptr) return nullptr;
  const SEntityType* type = GetItemTypeOfKey(key, tableOwner);
  if (type == nullptr) return nullptr;
  const EntityId creator = source != nullptr ? source->Id : EntityId();
  return g_pCAOnTrigger->AddItemTrigger(holder, type, creator, nullptr, nullptr);
}

_EntityTriggerElement* FindCarriedItem(const SEntity* holder, DWORD uniqueId) {
  if (holder == nullptr || g_pCAOnTrigger == nullptr || uniqueId == 0) return nullptr;
  return g_pCAOnTrigger->FindEntityTrigger(holder, uniqueId);
}

bool RemoveCarriedItem(SEntity* holder, DWORD uniqueId) {
  _EntityTriggerElement* trigger = FindCarriedItem(holder, uniqueId);
  if (trigger == nullptr) return false;
  g_pCAOnTrigger->RemoveEntityTrigger(holder, trigger);
  return true;
}

SEntityTypeKey ItemKeyOfParam(const SActionParam* param) {
  SEntityTypeKey key;
  if (param != nullptr && param->cKind == kActionParamReference) {
    key.dwIndex = param->ref.dwValue;
    key.dwUniqueId = param->ref.dwUniqueId;
  }
  return key;
}

void WriteItemKey(CXxxMemStream& stream, const SEntityTypeKey& key) {
  XxxWriteDword(stream, key.dwIndex);
  XxxWriteDword(stream, key.dwUniqueId);
}

SEntityTypeKey ReadItemKey(CXxxMemStream& stream) {
  SEntityTypeKey key;
  key.dwIndex = XxxReadDword(stream);
  key.dwUniqueId = XxxReadDword(stream);
  return key;
}

bool IsLivingEntity(const SEntity* entity) {
  if (entity == nullptr || entity->DeadTime != 0) return false;
  return g_pCADie == nullptr || !g_pCADie->IsDying(entity);
}
