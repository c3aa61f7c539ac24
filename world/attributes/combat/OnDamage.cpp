/*
 * Owns the per-entity damage records and answers what resistance an entity has against a damage
 * kind. CreateEntityData hangs a record on the entity that points at its type's shared armour,
 * while temporary offsets live in the record itself. GetDamagePoint adds the two, and DealDamage
 * feeds that sum to ResistDamage. AddOffset and RemoveOffset must be paired with equal vectors, or
 * the entity keeps a changed resistance.
 */
#include "world/attributes/combat/OnDamage.h"

#include "gamedata/tables/GameData.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

AOnDamage* g_pAOnDamage = nullptr;

namespace {

// The OnTrigger controller gives the entity the item's trigger with the
// entity's own id as its creator.
void OnDamageAddItemTriggerThroughController(SEntity* entity, SEntityType& itemType) {
  if (g_pCAOnTrigger != nullptr) g_pCAOnTrigger->AddItemTrigger(entity, &itemType, entity->Id, nullptr, nullptr);
}

}  // namespace

// Calls go through this pointer, so it can be replaced or set to null without touching the
// controller.
PFN_OnDamageAddItemTrigger g_pfnOnDamageAddItemTrigger = &OnDamageAddItemTriggerThroughController;

int GetDamagePointCount() { return g_GameData.m_DamageResistances.GetCount(); }

AOnDamage::AOnDamage(AttributeContainer* container) : AttributeControl("AOnDamage", container) { SetIdle(); }

AOnDamage::~AOnDamage() {
  // Clears the global only if it still names this object, so destroying an older controller does
  // not unset a newer current one.
  if (g_pAOnDamage == this) g_pAOnDamage = nullptr;
}

void AOnDamage::MakeCurrent() { g_pAOnDamage = this; }

void AOnDamage::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // An existing record is kept, so a second call neither leaks it nor loses its offsets.
  if (entity == nullptr || entity->apData[ED_AONDAMAGE] != nullptr) return;
  auto* record = new SOnDamageRecord;
  // The armour is borrowed from the type, which must outlive the record. Without a type the record
  // has no points and each lookup fails.
  record->pOnDamage = type != nullptr ? &type->onDamage : nullptr;
  entity->apData[ED_AONDAMAGE] = record;
}

void AOnDamage::ReleaseEntityData(SEntity* entity) {
  SOnDamageRecord* record = GetRecord(entity);
  if (record == nullptr) return;
  delete record;
  // The slot is emptied so that later lookups find no record and a repeated release does nothing.
  entity->apData[ED_AONDAMAGE] = nullptr;
}

SOnDamageRecord* AOnDamage::GetRecord(const SEntity* entity) {
  return entity != nullptr ? static_cast<SOnDamageRecord*>(entity->apData[ED_AONDAMAGE]) : nullptr;
}

// The output is zeroed first, so a caller that ignores a false result still reads zeros. The y
// value becomes the reduction and z the factor in ResistDamage.
bool AOnDamage::GetPoint(Vec3* out, const SOnDamageRecord* record, int index) {
  *out = {0.0f, 0.0f, 0.0f};
  if (record == nullptr || index < 0 || index >= record->GetPointCount()) return false;
  const SDamageResistance& point = record->pOnDamage->resistances[static_cast<std::size_t>(index)];
  *out = {point.fHitPercentage, point.fArmour, point.fImpression};
  return true;
}

bool AOnDamage::GetOffset(Vec3* out, const SOnDamageRecord* record, int index) {
  *out = {0.0f, 0.0f, 0.0f};
  if (record == nullptr || index < 0 || static_cast<std::size_t>(index) >= record->Offsets.size()) return false;
  *out = record->Offsets[static_cast<std::size_t>(index)];
  return true;
}

bool AOnDamage::GetDamagePoint(Vec3* out, const SOnDamageRecord* record, int index) {
  if (!GetPoint(out, record, index)) return false;
  Vec3 offset;
  // Missing offsets are not a failure; the plain point is returned. A point with reduction 3 and
  // factor 0.8 plus an offset of 2 and -0.3 gives 5 and 0.5.
  if (GetOffset(&offset, record, index)) Vec3AddTo(*out, offset);
  return true;
}

bool AOnDamage::IsPointRaised(const SEntity* entity, int index) {
  Vec3 point;
  return GetDamagePoint(&point, GetRecord(entity), index) && point.z > 0.0f;
}

// Tests against the game data's kinds, not the entity's own list, so GetDamagePoint can still fail
// for an index accepted here.
bool AOnDamage::IsValidIndex(int index) { return index >= 0 && index < GetDamagePointCount(); }

void AOnDamage::AddOffset(SOnDamageRecord* record, int index, const Vec3& vector) {
  if (record == nullptr || index < 0) return;
  // The vector is sized for all kinds at once, and only after the index is checked, so a bad index
  // does not allocate.
  if (record->Offsets.empty()) {
    const int count = GetDamagePointCount();
    if (index >= count) return;
    record->Offsets.assign(static_cast<std::size_t>(count), Vec3{0.0f, 0.0f, 0.0f});
  }
  if (static_cast<std::size_t>(index) >= record->Offsets.size()) return;
  ++record->iOffsetsInUse;
  Vec3AddTo(record->Offsets[static_cast<std::size_t>(index)], vector);
}

void AOnDamage::RemoveOffset(SOnDamageRecord* record, int index, const Vec3& vector) {
  // Uses the same bounds as AddOffset, so an addition that was ignored for its index is ignored
  // here too and the count stays even.
  if (record == nullptr || index < 0 || static_cast<std::size_t>(index) >= record->Offsets.size()) return;
  Vec3SubtractFrom(record->Offsets[static_cast<std::size_t>(index)], vector);
  --record->iOffsetsInUse;
}

// The server frame of the last hurt above 0 that DealDamage applied; 0 also stands for no record.
DWORD AOnDamage::GetValue(const SEntity* entity) {
  const SOnDamageRecord* record = GetRecord(entity);
  return record != nullptr ? record->dwValue : 0;
}

DWORD AOnDamage::GetTypeValue(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->onDamage.dwRunTime1 : 0;
}

namespace {

void OnDamageGiveItemTrigger(SEntity* entity, DWORD itemUniqueId) {
  if (entity == nullptr || g_pfnOnDamageAddItemTrigger == nullptr) return;
  // An id that matches no entity type gives nothing.
  if (SEntityType* item = GetEntityTypeByUniqueId(itemUniqueId)) g_pfnOnDamageAddItemTrigger(entity, *item);
}

}  // namespace

void AOnDamage::AddDamageTrigger(SEntity* entity) { OnDamageGiveItemTrigger(entity, kDamageTriggerTypeUniqueId); }

void AOnDamage::AddKindTrigger(SEntity* entity) {
  if (entity == nullptr || (entity->Id.kind != 1 && entity->Id.kind != 2)) return;
  OnDamageGiveItemTrigger(entity, kKindTriggerTypeUniqueId);
}
