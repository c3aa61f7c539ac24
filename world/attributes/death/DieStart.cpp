// The wall record of an entity area goes with its entity.
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/entities/Entity.h"

void AArea::ReleaseWallRecord(SEntity* entity) {
  CEntityArea* area = GetEntityArea(entity);
  if (area == nullptr || area->entity != entity) return;
  entity->pEntityArea = nullptr;
  delete area;
}
