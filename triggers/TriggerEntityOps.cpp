#include "triggers/TriggerEntityOps.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "triggers/TriggerPlayers.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// Makes up to amount entities for one slot; false when one found no place.
bool CreateFor(BYTE slot, LONG typeIndex, TriggerLocation& location, LONG amount, LONG& made) {
  const SEntityType* type = GetEntityType(static_cast<int>(typeIndex));
  if (type == nullptr || g_pEntityManager == nullptr) return false;
  for (LONG i = 0; i < amount; ++i) {
    RandomPointInTriggerLocation(location);
    SEntity* parent = location.mpPos.eidMap.Resolve();
    MapPos place = location.mpPos;
    if (parent == nullptr || !FindFreePositionNear(place.GetMapGrid(), &place, type, kTriggerCreateSearchRadius))
      return false;
    SEntity* entity = g_pEntityManager->CreateEntity(1, parent, place.sp, static_cast<WORD>(typeIndex), slot, nullptr,
                                                     0, nullptr, nullptr, 0.0f);
    if (entity == nullptr) return false;
    ++made;
  }
  return true;
}

LONG EndEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount, bool forced) {
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  selection.iAmount = amount;
  // A forced removal also takes what is already on its way out.
  selection.bRemovedTest = !forced;
  return ForEachEntityInLocation(selection, location, [forced](SEntity* entity) {
    if (g_pCADie != nullptr) {
      if (forced)
        g_pCADie->ForceKill(entity, kDieNoProtection);
      else
        g_pCADie->Kill(entity, 0, 0, nullptr, kDieNoPlayer);
    }
    return true;
  });
}

}  // namespace

LONG TriggerCreateEntities(BYTE owner, LONG typeIndex, TriggerLocation location, LONG amount) {
  if (typeIndex == 0 || typeIndex == 1 || amount <= 0) return 0;
  LONG made = 0;
  if (IsTriggerEveryPlayer(owner)) {
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot) {
      if (!TriggerPlayerActive(slot)) continue;
      if (ResolveTriggerOwner(static_cast<BYTE>(slot)) != slot) continue;
      if (!CreateFor(static_cast<BYTE>(slot), typeIndex, location, amount, made)) break;
    }
    return made;
  }
  CreateFor(ResolveTriggerOwner(owner), typeIndex, location, amount, made);
  return made;
}

LONG TriggerKillEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount) {
  return EndEntities(owner, typeIndex, location, amount, false);
}

LONG TriggerDeleteEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount) {
  return EndEntities(owner, typeIndex, location, amount, true);
}
