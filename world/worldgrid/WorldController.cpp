/*
 * Creates, replaces and frees the world held in a map entity's ED_WORLD slot, and finds a level of
 * the other kind. CreateWorld and DeleteWorld keep that slot and pWorldPlace in step.
 */
#include "world/attributes/control/Controllers.h"
#include "world/worldgrid/WorldGrid.h"

CWorldAttribute* AWorld::CreateWorld(SEntity* mapEntity, LONG width, LONG height) {
  if (!mapEntity) return nullptr;
  // Built before the old world goes: when the constructor throws on bad dimensions, the entity
  // keeps the world it had.
  CWorldAttribute* world = new CWorldAttribute(mapEntity, width, height);
  delete static_cast<CWorldAttribute*>(mapEntity->apData[ED_WORLD]);
  mapEntity->apData[ED_WORLD] = world;
  mapEntity->pWorldPlace = world;
  return world;
}

void AWorld::ReleaseEntityData(SEntity* entity) { DeleteWorld(entity); }

void AWorld::DeleteWorld(SEntity* entity) {
  CWorldAttribute* world = static_cast<CWorldAttribute*>(entity->apData[ED_WORLD]);
  if (!world) return;
  entity->apData[ED_WORLD] = nullptr;
  if (entity->pWorldPlace == world) entity->pWorldPlace = nullptr;
  delete world;
}

// Takes the first match in creation order, wherever the given world itself stands in the list.
CWorldAttribute* AWorld::NextLevelOfOtherKind(CWorldAttribute* world) {
  if (!world) return nullptr;
  const bool plain = CWorldAttribute::IsPlainLevel(world);
  for (CWorldAttribute* other : GetWorldAttributes()) {
    if (other != world && CWorldAttribute::IsPlainLevel(other) != plain) return other;
  }
  return nullptr;
}
