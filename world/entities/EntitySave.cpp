#include "world/entities/EntitySave.h"

#include "gamedata/EntityType.h"
#include "world/entities/Entity.h"

bool IsSavedEntity(const SEntity* entity) {
  if (entity == nullptr) return false;
  if (entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == kAlwaysSavedTypeUniqueId) return true;
  // Map levels come from the scenario.
  if (entity->apData[ED_WORLD] != nullptr) return false;
  const bool onMap = entity->mpPos.eidMap.GetRecord() != nullptr;
  const bool flying = entity->Id.kind == 4 && entity->apData[ED_WORLDMOVE] != nullptr;
  const bool triggered = entity->apData[ED_ONTRIGGER] != nullptr && entity->apData[ED_WORLDMOVE] == nullptr;
  if (!onMap && !flying && !triggered) return false;
  if (entity->apData[ED_ONSHELTER] != nullptr) return false;
  return (entity->dwFlags2 & (0x80u | 0x4000u)) == 0;
}
