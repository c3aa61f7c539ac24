#include "world/attributes/OnShelter.h"

#include "gamedata/EntityType.h"
#include "world/attributes/AttributeContainer.h"
#include "world/entities/EntityManager.h"

CAOnShelter* g_pCAOnShelter = nullptr;

CShelterData::CShelterData(SEntity* entity, AttributeControl* control, const OnShelterShell* shell)
    : CAttributePart(entity, control, shell) {
  SetIdle();
  if (shell != nullptr) {
    m_wType = shell->wType;
    m_cMode = shell->cMode;
    m_cFlags = shell->cFlags;
  }
}

CAOnShelter::~CAOnShelter() {
  for (CAttributePart* part : CollectParts()) {
    SEntity* entity = part->m_pEntity;
    if (entity != nullptr && entity->apData[ED_ONSHELTER] == &static_cast<CShelterData*>(part)->m_Layer)
      entity->apData[ED_ONSHELTER] = nullptr;
  }
  if (g_pCAOnShelter == this) g_pCAOnShelter = nullptr;
}

void CAOnShelter::MakeCurrent() { g_pCAOnShelter = this; }

void CAOnShelter::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || !type->OnShelterShell || entity->apData[ED_ONSHELTER] != nullptr) return;
  auto* data = new CShelterData(entity, this, type->OnShelterShell.get());
  entity->apData[ED_ONSHELTER] = &data->m_Layer;
}

CAttributePart* CAOnShelter::GetPart(const SEntity* entity) const {
  const void* record = entity != nullptr ? entity->apData[ED_ONSHELTER] : nullptr;
  if (record == nullptr) return nullptr;
  // The entity points at the layer record inside its shelter data; a map
  // entity's record made by the entity table belongs to no part.
  for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl()) {
    auto* data = dynamic_cast<CShelterData*>(thinker);
    if (data != nullptr && data->m_pEntity == entity && &data->m_Layer == record) return data;
  }
  return nullptr;
}

void CAOnShelter::ReleaseEntityData(SEntity* entity) {
  CShelterData* data = GetShelterData(entity);
  if (data == nullptr) return;
  entity->apData[ED_ONSHELTER] = nullptr;
  delete data;
}

void* CAOnShelter::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONSHELTER] : nullptr;
}

void CAOnShelter::ReleaseAll() {
  if (g_pEntityManager == nullptr) return;
  for (;;) {
    // The walk restarts after each release: releasing changes the list.
    CShelterData* first = nullptr;
    for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl())
      if (auto* data = dynamic_cast<CShelterData*>(thinker); data != nullptr && data->m_pEntity != nullptr) {
        first = data;
        break;
      }
    if (first == nullptr) return;
    SEntity* entity = first->m_pEntity;
    if (GetShelterData(entity) != first) {
      // A part its entity no longer points at: it goes alone.
      delete first;
      continue;
    }
    // Without a container the slot's release would not reach this
    // controller: the data goes first.
    if (entity->pContainer == nullptr) ReleaseEntityData(entity);
    g_pEntityManager->ReleaseEntitySlot(entity);
  }
}
