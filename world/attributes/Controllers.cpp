#include "world/attributes/Controllers.h"

#include "files/DebugCentre.h"
#include "world/attributes/DamageModifiers.h"
#include "world/attributes/MoveDebugPages.h"
#include "world/entities/Entity.h"

AArea* g_pAArea = nullptr;

CAProduce* g_pCAProduce = nullptr;
void CAProduce::MakeCurrent() { g_pCAProduce = this; }
void* CAProduce::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_PRODUCE] : nullptr;
}

CABuild* g_pCABuild = nullptr;
void CABuild::MakeCurrent() { g_pCABuild = this; }
void* CABuild::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_BUILD] : nullptr;
}

CAPhysics* g_pCAPhysics = nullptr;
void CAPhysics::MakeCurrent() { g_pCAPhysics = this; }
void* CAPhysics::GetEntityData(const SEntity* entity) const { return nullptr; }

CAOnWorld* g_pCAOnWorld = nullptr;
void CAOnWorld::MakeCurrent() { g_pCAOnWorld = this; }
void* CAOnWorld::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONWORLD] : nullptr;
}


CAMorph* g_pCAMorph = nullptr;
void CAMorph::MakeCurrent() { g_pCAMorph = this; }
void* CAMorph::GetEntityData(const SEntity* entity) const { return nullptr; }

AWorld* g_pAWorld = nullptr;
void AWorld::MakeCurrent() { g_pAWorld = this; }
void* AWorld::GetEntityData(const SEntity*) const { return nullptr; }
