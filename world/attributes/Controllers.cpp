#include "world/attributes/Controllers.h"

#include "files/DebugCentre.h"
#include "world/attributes/DamageModifiers.h"
#include "world/attributes/MoveDebugPages.h"
#include "world/entities/Entity.h"

AArea* g_pAArea = nullptr;

CAGarrison* g_pCAGarrison = nullptr;
void CAGarrison::MakeCurrent() { g_pCAGarrison = this; }
void* CAGarrison::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_GARRISON] : nullptr;
}

CABuild* g_pCABuild = nullptr;
void CABuild::MakeCurrent() { g_pCABuild = this; }
void* CABuild::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_BUILD] : nullptr;
}

CAOnGarrison* g_pCAOnGarrison = nullptr;
CAOnGarrison::CAOnGarrison(AttributeContainer* container) : AttributeControl("OnGarrison", container) {
  if (g_pDebugControl != nullptr) m_pHostPage = new CHostPage(nullptr);
}
CAOnGarrison::~CAOnGarrison() {
  delete m_pHostPage;
  m_pHostPage = nullptr;
}
void CAOnGarrison::MakeCurrent() { g_pCAOnGarrison = this; }
void* CAOnGarrison::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONGARRISON] : nullptr;
}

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
