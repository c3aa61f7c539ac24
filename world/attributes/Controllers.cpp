/*
 * Publishes the current controllers through global pointers and hands out their per-entity data.
 * MakeCurrent points a controller's global at that instance, so a later call on another instance
 * replaces it. GetEntityData reads the controller's slot in the entity's apData array and passes a
 * null slot or a null entity on as null; the result is untyped, so the caller must cast it to the
 * right part.
 */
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

CAGarrison* g_pCAGarrison = nullptr;
void CAGarrison::MakeCurrent() { g_pCAGarrison = this; }
void* CAGarrison::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_GARRISON] : nullptr;
}

CAOnGarrison* g_pCAOnGarrison = nullptr;
CAOnGarrison::CAOnGarrison(AttributeContainer* container) : AttributeControl("OnGarrison", container) {
  // The debug control must exist before this constructor runs, or no host page is made here.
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
// Answers null for every entity, as Morph and World do below, so callers cannot use it to test for
// membership.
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
