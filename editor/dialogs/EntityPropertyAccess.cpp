/*
 * Copies a unit's editable values between the entity, its editor props and a flat
 * SEntityPropertyValues. Reading also collects facts of the entity's type, such as default hit
 * points and level count; writing puts back only part of the set and leaves owner, name, maximums
 * and gate state alone. Props may be null both ways, and both ways use kBountySlots, so each
 * bounty returns to the slot it came from.
 */
#include "editor/dialogs/EntityPropertyAccess.h"

#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EntityRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/entities/Entity.h"
#include "world/shapes/EntityAreaBox.h"

namespace {

// The death-bounty slots of gold, wood and gem.
constexpr int kBountySlots[3] = {0, 1, 3};

}  // namespace

// A type with some flag of the mask but without kEntityTypeFreeHeightBit is free only when it has
// no MoveShell.
bool IsFreeHeightType(const SEntityType& type) {
  if ((type.dwFlags & kEntityTypeFreeHeightAny) == 0) return false;
  return (type.dwFlags & kEntityTypeFreeHeightBit) != 0 || type.MoveShell == nullptr;
}

// Excludes free-height types, so a type never has both properties.
bool IsHeightAdjustableType(const SEntityType& type) {
  return (type.cType == 2 || type.cType == 3) && !IsFreeHeightType(type);
}

// Gives -1 for no gate, 0 for a piece of the gate kind and 1 for another piece of the switchable
// wall type. The piece's kind is tested first, so it wins over the type.
int EntityGateOf(const SEntity& entity, const CEntityAreaBox* piece) {
  if (piece == nullptr) return -1;
  if (piece->ucKind == kEntityPieceGateKind) return 0;
  return entity.pType != nullptr && entity.pType->etiIndex.dwUniqueId == kEntitySwitchableWallTypeId ? 1 : -1;
}

DWORD EntityPieceTypeId(const CEntityAreaBox& piece, bool gate) {
  // (The world's piece record picks the type from the same table.)
  CEntityArea area;
  area.style = piece.ucStyle;
  // The kind follows the argument and not piece.ucKind, so a caller can ask for the type of either
  // form at the same style and length.
  area.kind = gate ? kEntityAreaGate : kEntityAreaWall;
  area.length = piece.fLength;
  return area.GetTypeId();
}

SEntityPropertyValues ReadEntityPropertyValues(const SEntity& entity, const SEntityEditorProps* props,
                                               float heightPosition, const CEntityAreaBox* piece) {
  SEntityPropertyValues v;
  v.gate = EntityGateOf(entity, piece);
  v.owner = entity.Owner;
  v.colour = static_cast<BYTE>(entity.cColorIndex);
  const char* name = entity.strName.GetText();
  v.name = name != nullptr ? name : "";
  v.hp = entity.fHp;
  v.maxHp = entity.fMaxHp;
  v.mana = entity.fMana;
  v.maxMana = entity.fMaxMana;
  v.heightPosition = heightPosition;
  if (props != nullptr) {
    v.flags = props->dwFlags;
    v.level = static_cast<int>(props->dwValue);
    v.relativeHeight = props->fHeightOffset;
    // The third bounty is at index 3, not 2: bounty[2] is read from afDieResources[3].
    for (int k = 0; k < 3; ++k) v.bounty[static_cast<std::size_t>(k)] = props->afDieResources[kBountySlots[k]];
  }
  v.facing = entity.Dir;
  if (const SEntityType* type = entity.pType) {
    v.hasFacing = (type->dwFlags & kEntityTypeHasFacing) != 0;
    v.freeHeight = IsFreeHeightType(*type);
    v.heightAdjustable = IsHeightAdjustableType(*type);
    v.typeHp = type->fP.Hp;
    v.typeMana = type->fP.Mana;
    v.hasMana = type->fP.MaxHp != 0.0f && type->fP.MaxMana != 0.0f;
    v.building = type->cType == 2;
    v.levelCount = static_cast<int>(GetLevelCount(*type));
    v.fixedLevel = type->dwRaceUniqueId == kEntityFixedLevelRace;
    v.hasGarrison = type->OnGarrisonShell != nullptr && type->OnGarrisonShell->cNumMaxGarrisoner != 0;
    if (type->DieShell != nullptr) {
      v.hasDieShell = true;
      for (int k = 0; k < 3; ++k)
        v.typeBounty[static_cast<std::size_t>(k)] = type->DieShell->afGiveResource.af[kBountySlots[k]];
    }
    if (type->OnHarvestShell != nullptr) {
      v.resourceDefault = type->OnHarvestShell->fResourceAmount;
      v.resourceKind = type->OnHarvestShell->cResourceType;
      // Without props the amount falls back to the type's own.
      v.resourceAmount = props != nullptr ? props->fResourceAmount : v.resourceDefault;
    }
  }
  return v;
}

void WriteEntityPropertyValues(const SEntityPropertyValues& values, SEntity& entity, SEntityEditorProps* props,
                               float* heightPosition) {
  // Reading widens the index through BYTE and this reverses it: a stored -1 is read as 255 and
  // written back as -1.
  entity.cColorIndex = static_cast<signed char>(static_cast<BYTE>(values.colour));
  entity.fHp = values.hp;
  entity.fMana = values.mana;
  entity.Dir = values.facing;
  if (heightPosition != nullptr) *heightPosition = values.heightPosition;
  if (props != nullptr) {
    props->dwFlags = values.flags;
    props->dwValue = static_cast<DWORD>(values.level);
    props->fHeightOffset = values.relativeHeight;
    for (int k = 0; k < 3; ++k) props->afDieResources[kBountySlots[k]] = values.bounty[static_cast<std::size_t>(k)];
    // A negative kind leaves the amount in props untouched.
    if (values.resourceKind >= 0) props->fResourceAmount = values.resourceAmount;
  }
}
