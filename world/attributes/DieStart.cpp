// The first steps of the Die controller: killing marks an entity dead and
// releases it at the next step; the area records of wall pieces go with
// their entities.
#include "world/attributes/AttributeContainer.h"
#include "world/attributes/Controllers.h"
#include "world/attributes/EntityArea.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

constexpr DWORD kMillisecondsPerFrame = 33;
constexpr DWORD kDieRemoveFlag = 0x04;
constexpr BYTE kDieNoKillerPlayer = 255;

}  // namespace

void AArea::ReleaseWallRecord(SEntity* entity) {
  CEntityArea* area = GetEntityArea(entity);
  if (area == nullptr || area->entity != entity) return;
  entity->pEntityArea = nullptr;
  delete area;
}

bool CADie::IsDying(const SEntity* entity) const {
  if (entity == nullptr) return false;
  for (const EntityId& id : m_Dying)
    if (id.SameEntity(entity->Id)) return true;
  return false;
}

void CADie::Kill(SEntity* entity, BYTE, DWORD, SEntity*, BYTE) {
  if (entity == nullptr || entity->Id.uqId == 0 || entity->DeadTime != 0 || IsDying(entity)) return;
  const DWORD now = XxxGetGameServerFrame() * kMillisecondsPerFrame;
  entity->DeadTime = now != 0 ? now : 1;
  m_Dying.push_back(entity->Id);
  if (CEntityArea* area = GetEntityArea(entity)) area->Unlink();
}

void CADie::Remove(SEntity* entity, DWORD flags) {
  if (entity != nullptr) Kill(entity, 0, flags | kDieRemoveFlag, nullptr, kDieNoKillerPlayer);
}

void CADie::Think() {
  std::vector<EntityId> dying;
  dying.swap(m_Dying);
  for (const EntityId& id : dying) {
    // The entity is dead now, so only its record in the table is looked up.
    SEntity* entity = g_pEntityManager != nullptr ? g_pEntityManager->Lookup(id) : nullptr;
    if (entity != nullptr) g_pEntityManager->ReleaseEntitySlot(entity);
  }
}

void CADie::KillAll() {
  SEntity* table = g_pEntityManager != nullptr ? g_pEntityManager->GetTable() : nullptr;
  if (table == nullptr) return;
  m_bKillAll = 1;
  AttributeContainer* container = GetContainer();
  for (DWORD slot = 1; slot < kEntityTableSize; ++slot) {
    SEntity* entity = &table[slot];
    if (entity->Id.uqId == 0 || entity->pContainer != container || entity->apData[ED_ONSHELTER] != nullptr) continue;
    Remove(entity, 0);
  }
  Think();
  m_bKillAll = 0;
}

bool CADie::IsDead(const SEntity* entity) const { return entity != nullptr && entity->DeadTime != 0; }
