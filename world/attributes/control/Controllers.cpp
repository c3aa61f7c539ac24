/*
 * Holds the globals through which the physics, on-world and world controllers are reached once
 * made current. Of these three, only the on-world controller answers with a pointer from the
 * entity record; the other two answer null for every entity.
 */
#include "world/attributes/control/Controllers.h"

#include "files/DebugCentre.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/movement/MoveDebugPages.h"
#include "world/entities/Entity.h"

AArea* g_pAArea = nullptr;

CAPhysics* g_pCAPhysics = nullptr;
void CAPhysics::MakeCurrent() { g_pCAPhysics = this; }
void* CAPhysics::GetEntityData(const SEntity* entity) const { return nullptr; }

CAOnWorld* g_pCAOnWorld = nullptr;
void CAOnWorld::MakeCurrent() { g_pCAOnWorld = this; }
void* CAOnWorld::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONWORLD] : nullptr;
}


AWorld* g_pAWorld = nullptr;
void AWorld::MakeCurrent() { g_pAWorld = this; }
void* AWorld::GetEntityData(const SEntity*) const { return nullptr; }
