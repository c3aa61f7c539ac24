#include "ai/entities/AIUnitQueries.h"

#include <algorithm>

#include "ai/analysis/AITypeInfo.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

namespace {

const SEntity* EntityOf(const CAIE* element) { return element != nullptr ? element->GetEntity() : nullptr; }

// The primary weapon of the unit as the attack controller keeps it; null
// without attack data.
const CWeapon* LiveWeapon(const CAIE* element) {
  const SEntity* entity = EntityOf(element);
  return entity != nullptr && entity->apData[ED_ATTACK] != nullptr ? CAAttack::GetPrimaryWeapon(entity) : nullptr;
}

BYTE TargetKindsOf(const WeaponShell* weapon) {
  if (weapon == nullptr) return kAITargetsNone;
  const bool ground = (weapon->cBreakMedia & kAIHitsGround) != 0;
  const bool air = (weapon->cBreakMedia & kAIHitsAir) != 0;
  if (ground && air) return kAITargetsBoth;
  if (ground) return kAITargetsGround;
  return air ? kAITargetsAir : kAITargetsNone;
}

}  // namespace

const WeaponShell* AITypePrimaryWeapon(const SEntityType* type) {
  if (type == nullptr || type->AttackShell == nullptr || type->AttackShell->weapons.empty()) return nullptr;
  return type->AttackShell->weapons.front().pWeapon;
}

bool TypeHasWeapon(const SEntityType* type) { return AITypePrimaryWeapon(type) != nullptr; }

BYTE TypeTargetKinds(const SEntityType* type) { return TargetKindsOf(AITypePrimaryWeapon(type)); }

const WeaponShell* AIPrimaryWeapon(const CAIE* element) {
  if (const CWeapon* weapon = LiveWeapon(element); weapon != nullptr && weapon->m_pShell != nullptr)
    return weapon->m_pShell;
  const SEntity* entity = EntityOf(element);
  return entity != nullptr ? AITypePrimaryWeapon(entity->pType) : nullptr;
}

bool HasDamage(const CAIE* element) {
  const CWeapon* weapon = LiveWeapon(element);
  return weapon != nullptr && weapon->GetDamageValues(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

float GetWeaponValueA(const CAIE* element) {
  float average = 0;
  const CWeapon* weapon = LiveWeapon(element);
  if (weapon == nullptr || !weapon->GetDamageValues(nullptr, nullptr, nullptr, &average, nullptr, nullptr)) return 0;
  return average;
}

float GetWeaponValueB(const CAIE* element) {
  float perSecond = 0;
  const CWeapon* weapon = LiveWeapon(element);
  if (weapon == nullptr || !weapon->GetDamageValues(nullptr, nullptr, nullptr, nullptr, &perSecond, nullptr)) return 0;
  return perSecond;
}

LONG GetDamageKind(const CAIE* element) {
  LONG kind = -1;
  const CWeapon* weapon = LiveWeapon(element);
  if (weapon == nullptr || !weapon->GetDamageValues(&kind, nullptr, nullptr, nullptr, nullptr, nullptr)) return -1;
  return kind;
}

BYTE GetTargetKinds(const CAIE* element) { return TargetKindsOf(AIPrimaryWeapon(element)); }

bool CanHitAir(const CAIE* element) {
  const WeaponShell* weapon = AIPrimaryWeapon(element);
  return weapon != nullptr && (weapon->cBreakMedia & kAIHitsAir) != 0;
}

bool CanHitGround(const CAIE* element) {
  const WeaponShell* weapon = AIPrimaryWeapon(element);
  return weapon != nullptr && (weapon->cBreakMedia & kAIHitsGround) != 0;
}

float GetWeaponRange(const CAIE* element) {
  const SEntity* entity = EntityOf(element);
  if (entity == nullptr || entity->pType == nullptr || entity->pType->AttackShell == nullptr) return 0;
  const WeaponShell* weapon = AIPrimaryWeapon(element);
  return weapon != nullptr ? weapon->fRange : 0;
}

float GetHalfRangeCapped(const CAIE* element) { return std::min(GetWeaponRange(element) * 0.5f, kAIHalfRangeCap); }

BYTE GetMoveClass(const CAIE* element) {
  const SEntity* entity = EntityOf(element);
  return entity != nullptr && entity->pType != nullptr && entity->pType->cTerrainIndex != 0 ? 2 : 1;
}

MapPos GetMapPos(const CAIE* element) {
  const SEntity* entity = EntityOf(element);
  return entity != nullptr ? entity->mpPos : MapPos();
}

const SEntityType* GetType(const SAIEntity* record) {
  return record != nullptr && record->pEntity != nullptr ? record->pEntity->pType : nullptr;
}

CGridShape* GetFootprintShape(const SAIEntity* record) { return AIRecordFootprintShape(record); }

float GetRadius(const SAIEntity* record) {
  const CGridShape* shape = GetFootprintShape(record);
  return shape != nullptr ? 0.5f * static_cast<float>(shape->ucSizeX) : 0.5f;
}

CellPos GetCell(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return {0, 0, 0};
  CellPos cell = record->pEntity->mpPos.GetCell();
  cell.level = record->pEntity->mpPos.sp.level;
  return cell;
}

CellPos GetHalfCell(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return {0, 0, 0};
  CellPos cell = record->pEntity->mpPos.GetHalfCell();
  cell.level = record->pEntity->mpPos.sp.level;
  return cell;
}

float GetHitPoints(const SAIEntity* record) {
  return record != nullptr && record->pEntity != nullptr ? record->pEntity->fHp : 0;
}

bool IsDead(const SAIEntity* record) { return AIRecordIsDead(record); }

DWORD GetValue(const SAIEntity* record) {
  const SResourceValues* cost = CAIP_TypeInfo::GetTypeCostRecord(GetType(record));
  if (cost == nullptr) return 0;
  float sum = 0;
  for (float amount : cost->af) sum += amount;
  return sum > 0 ? static_cast<DWORD>(sum) : 0;
}

bool IsOfType(const SAIEntity* record, const SAIEntity* other) {
  const SEntityType* a = GetType(record);
  const SEntityType* b = GetType(other);
  return a != nullptr && b != nullptr && a->etiIndex.dwUniqueId == b->etiIndex.dwUniqueId;
}

MapPos GetCentre(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return MapPos();
  MapPos centre = record->pEntity->mpPos;
  if (const CGridShape* shape = GetFootprintShape(record)) {
    centre.sp.x = static_cast<SHORT>(centre.sp.x + shape->ucSizeX / 2);
    centre.sp.y = static_cast<SHORT>(centre.sp.y + shape->ucSizeY / 2);
  }
  centre.FloatFromCell();
  return centre;
}
