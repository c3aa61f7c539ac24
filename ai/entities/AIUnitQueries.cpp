/*
 * Answers questions about a unit's weapon, armour, place, size and cost, starting from an entity
 * type, an element or a record. The type functions build a temporary weapon from the type's shell,
 * so they need no unit in the world; the element functions ask the live weapon for damage and use
 * the shell for range and for what can be hit. Armour values go through ResistanceOf to the type's
 * data, whichever way they are asked. Without a unit or weapon, damage and armour values come out
 * as 0 and damage kinds as -1.
 */
#include "ai/entities/AIUnitQueries.h"

#include <algorithm>

#include "ai/AIConsole.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

namespace {

// The element functions below reach their unit through this helper, which is why they accept a
// null element.
const SEntity* EntityOf(const CAIE* element) { return element != nullptr ? element->GetEntity() : nullptr; }

// The primary weapon of the unit as the attack controller keeps it; null
// without attack data.
const CWeapon* LiveWeapon(const CAIE* element) {
  const SEntity* entity = EntityOf(element);
  return entity != nullptr && entity->apData[ED_ATTACK] != nullptr ? CAAttack::GetPrimaryWeapon(entity) : nullptr;
}

// Both bits set (3) gives 0, ground alone (1) gives 1, air alone (2) gives 2 and neither gives
// 255. As 0 means both, the result must be compared with the constants and not tested as true or
// false.
BYTE TargetKindsOf(const WeaponShell* weapon) {
  if (weapon == nullptr) return kAITargetsNone;
  const bool ground = (weapon->cBreakMedia & kAIHitsGround) != 0;
  const bool air = (weapon->cBreakMedia & kAIHitsAir) != 0;
  if (ground && air) return kAITargetsBoth;
  if (ground) return kAITargetsGround;
  return air ? kAITargetsAir : kAITargetsNone;
}

// The damage values of a weapon made fresh of the shell (no holder: no
// speed modifier of a unit).
bool ShellDamageValues(const WeaponShell* shell, LONG* kind, float* average, float* perSecond) {
  if (shell == nullptr) return false;
  // The weapon lives on the stack for this one question. The cast is there because its constructor
  // takes a shell that is not const.
  CWeapon weapon(nullptr, const_cast<WeaponShell*>(shell), 0);
  return weapon.GetDamageValues(kind, nullptr, nullptr, average, perSecond, nullptr);
}

// The type's resistance entry of the (mapped) kind; null without.
const SDamageResistance* ResistanceOf(const SEntityType* type, LONG kind) {
  const LONG mapped = AIMapDamageKind(kind);
  if (type == nullptr || !type->onDamage.bHasResistances || mapped < 0) return nullptr;
  const auto& table = type->onDamage.resistances;
  return static_cast<size_t>(mapped) < table.size() ? &table[static_cast<size_t>(mapped)] : nullptr;
}

}  // namespace

// Kind 11 stays 11, while 12 and -3 both become -1.
LONG AIMapDamageKind(LONG kind) { return kind >= 0 && kind < kAIDamageKindCount ? kind : -1; }

// The empty test has to come before front(), which is undefined on an empty list. The entry's own
// shell pointer may still be null, so callers test the result.
const WeaponShell* AITypePrimaryWeapon(const SEntityType* type) {
  if (type == nullptr || type->AttackShell == nullptr || type->AttackShell->weapons.empty()) return nullptr;
  return type->AttackShell->weapons.front().pWeapon;
}

bool TypeHasWeapon(const SEntityType* type) { return AITypePrimaryWeapon(type) != nullptr; }

BYTE TypeTargetKinds(const SEntityType* type) { return TargetKindsOf(AITypePrimaryWeapon(type)); }

// A kind of 14 comes back as 14 when raw but as -1 when mapped, so -1 can mean either no weapon or
// a kind outside the known ones.
LONG TypeDamageKind(const SEntityType* type, bool raw) {
  LONG kind = -1;
  if (!ShellDamageValues(AITypePrimaryWeapon(type), &kind, nullptr, nullptr)) return -1;
  return raw ? kind : AIMapDamageKind(kind);
}

// The average stays 0 when the weapon has no damage values, so a harmless weapon and no weapon
// look the same to the caller.
float TypeWeaponValueA(const SEntityType* type) {
  float average = 0;
  return ShellDamageValues(AITypePrimaryWeapon(type), nullptr, &average, nullptr) ? average : 0;
}

float TypeWeaponValueB(const SEntityType* type) {
  float perSecond = 0;
  return ShellDamageValues(AITypePrimaryWeapon(type), nullptr, nullptr, &perSecond) ? perSecond : 0;
}

float TypeDamageSum(const SEntityType* type) {
  if (type == nullptr || type->AttackShell == nullptr) return 0;
  float sum = 0;
  // Unlike the primary weapon functions, this goes through the whole list: averages of 10 and 15
  // give 25. An entry without a shell or damage values adds nothing.
  for (const SAttackWeapon& entry : type->AttackShell->weapons) {
    float average = 0;
    if (ShellDamageValues(entry.pWeapon, nullptr, &average, nullptr)) sum += average;
  }
  return sum;
}

float TypeArmourA(const SEntityType* type, LONG kind) {
  const SDamageResistance* entry = ResistanceOf(type, kind);
  return entry != nullptr ? entry->fArmour : 0;
}

float TypeArmourB(const SEntityType* type, LONG kind) {
  const SDamageResistance* entry = ResistanceOf(type, kind);
  return entry != nullptr ? entry->fHitPercentage : 0;
}

// The live weapon's shell comes first, as it may differ from the type's. Without a live weapon the
// type's first shell answers, so range and media questions still work where the damage functions
// below give 0.
const WeaponShell* AIPrimaryWeapon(const CAIE* element) {
  if (const CWeapon* weapon = LiveWeapon(element); weapon != nullptr && weapon->m_pShell != nullptr)
    return weapon->m_pShell;
  const SEntity* entity = EntityOf(element);
  return entity != nullptr ? AITypePrimaryWeapon(entity->pType) : nullptr;
}

bool HasDamage(const CAIE* element) {
  const CWeapon* weapon = LiveWeapon(element);
  // All outputs are null because only the return value matters here: whether the weapon has damage
  // values at all.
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

// This asks the live weapon alone and does not fall back to the type; TypeDamageKind serves
// callers who have no armed unit.
LONG GetDamageKind(const CAIE* element, bool raw) {
  LONG kind = -1;
  const CWeapon* weapon = LiveWeapon(element);
  if (weapon == nullptr || !weapon->GetDamageValues(&kind, nullptr, nullptr, nullptr, nullptr, nullptr)) return -1;
  return raw ? kind : AIMapDamageKind(kind);
}

BYTE GetTargetKinds(const CAIE* element) { return TargetKindsOf(AIPrimaryWeapon(element)); }

// Without any weapon shell the answer is false, the same as for a weapon that hits ground units
// only.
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
  // The type must have attack data even if a live weapon exists; otherwise the range is 0.
  if (entity == nullptr || entity->pType == nullptr || entity->pType->AttackShell == nullptr) return 0;
  const WeaponShell* weapon = AIPrimaryWeapon(element);
  return weapon != nullptr ? weapon->fRange : 0;
}

// A range of 20 gives 10, while 30 would give 15 and is held at 13.
float GetHalfRangeCapped(const CAIE* element) { return std::min(GetWeaponRange(element) * 0.5f, kAIHalfRangeCap); }

BYTE GetMoveClass(const CAIE* element) {
  const SEntity* entity = EntityOf(element);
  return entity != nullptr && entity->pType != nullptr && entity->pType->cTerrainIndex != 0 ? 2 : 1;
}

// Without an entity this returns a default position, which the caller cannot tell apart from a
// real answer, so the unit should be checked first where that matters.
MapPos GetMapPos(const CAIE* element) {
  const SEntity* entity = EntityOf(element);
  return entity != nullptr ? entity->mpPos : MapPos();
}

// Armour is taken from the type, so two units of one type get the same value.
float GetArmourA(const CAIE* element, LONG kind) {
  const SEntity* entity = EntityOf(element);
  return TypeArmourA(entity != nullptr ? entity->pType : nullptr, kind);
}

float GetArmourB(const CAIE* element, LONG kind) {
  const SEntity* entity = EntityOf(element);
  return TypeArmourB(entity != nullptr ? entity->pType : nullptr, kind);
}

const SEntityType* GetType(const SAIEntity* record) {
  return record != nullptr && record->pEntity != nullptr ? record->pEntity->pType : nullptr;
}

CGridShape* GetFootprintShape(const SAIEntity* record) { return AIRecordFootprintShape(record); }

CGridShape* GetMoveShape(const SAIEntity* record) {
  const SEntity* entity = record != nullptr ? record->pEntity : nullptr;
  if (entity == nullptr || entity->pType == nullptr) return nullptr;
  // The shape belongs to the movement class and not to the unit, so units that share a class share
  // the shape.
  const SMoveClass* moveClass = ::GetMoveClass(static_cast<int>(EntityMoveClass(entity)));
  return moveClass != nullptr ? FindGridShape(moveClass->ucShape) : nullptr;
}

CGridShape* GetGridShape2(const SAIEntity* record) {
  const SEntityType* type = GetType(record);
  return type != nullptr && type->OnWorldShell != nullptr ? type->OnWorldShell->GetFootprintShape(0.0f) : nullptr;
}

// Only the X size counts: a footprint 4 cells wide gives 2.0, whatever its depth. The fallback of
// 0.5 equals the radius of a footprint one cell wide.
float GetRadius(const SAIEntity* record) {
  const CGridShape* shape = GetFootprintShape(record);
  return shape != nullptr ? 0.5f * static_cast<float>(shape->ucSizeX) : 0.5f;
}

CellPos GetCell(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return {0, 0, 0};
  CellPos cell = record->pEntity->mpPos.GetCell();
  // The level is copied from the stored position in a step of its own, here and in GetHalfCell. A
  // record without an entity gives cell 0, 0 on level 0, which is also a valid-looking cell.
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
  // The fraction is dropped, so 150.75 becomes 150. The test for a positive sum is needed because
  // turning a negative float into an unsigned number is undefined.
  return sum > 0 ? static_cast<DWORD>(sum) : 0;
}

bool IsOfType(const SAIEntity* record, const SAIEntity* other) {
  const SEntityType* a = GetType(record);
  const SEntityType* b = GetType(other);
  // Two records without a type do not match each other; both types must be known before the ids
  // are compared.
  return a != nullptr && b != nullptr && a->etiIndex.dwUniqueId == b->etiIndex.dwUniqueId;
}

MapPos GetCentre(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return MapPos();
  MapPos centre = record->pEntity->mpPos;
  if (const CGridShape* shape = GetFootprintShape(record)) {
    // The halves are whole numbers: a size of 5 moves the position by 2 cells and a size of 1
    // leaves it where it is. Without a footprint the unit's own cell is used.
    centre.sp.x = static_cast<SHORT>(centre.sp.x + shape->ucSizeX / 2);
    centre.sp.y = static_cast<SHORT>(centre.sp.y + shape->ucSizeY / 2);
  }
  // This comes last because it works from the cell, which the lines above may have moved.
  centre.FloatFromCell();
  return centre;
}

SWorld* GetWorld(const SAIEntity* record) {
  return record != nullptr && record->pEntity != nullptr ? record->pEntity->mpPos.GetWorld() : nullptr;
}

const SDamageResistance* GetArmourTable(const SAIEntity* record) {
  const SEntityType* type = GetType(record);
  // The empty test gives callers a plain null, since data() on an empty table need not be null.
  // The table belongs to the type, and its length is not returned, so GetArmour is the checked way
  // to read one entry.
  if (type == nullptr || !type->onDamage.bHasResistances || type->onDamage.resistances.empty()) return nullptr;
  return type->onDamage.resistances.data();
}

float GetArmour(const SAIEntity* record, LONG kind) { return TypeArmourA(GetType(record), kind); }

bool IsGlobalSubject(const SAIEntity* record) {
  const SEntity* designated = AIGlobalEntity();
  const SEntity* entity = record != nullptr ? record->pEntity : nullptr;
  // With nothing designated, a null record or one without an entity gives true, and a record with
  // an entity gives false.
  return designated != nullptr ? entity == designated : entity == nullptr;
}
