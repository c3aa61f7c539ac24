#include "world/entities/EntityTypes.h"

#include <cmath>

#include "core/ResultCodes.h"
#include "game/PlayerRecords.h"
#include "world/math/WorldStream.h"

SEntityType* g_pEntityTypes = nullptr;
WORD g_wEntityTypeCount = 0;

void SetGlobalEntityTypes(SEntityType* types, WORD count) {
  g_pEntityTypes = types;
  g_wEntityTypeCount = types != nullptr ? count : 0;
}

SEntityType* GetEntityType(int index) {
  if (g_pEntityTypes == nullptr || index <= 0 || index > g_wEntityTypeCount) return nullptr;
  return &g_pEntityTypes[index];
}

SEntityType* GetPlayerEntityType(int index, int player) {
  if (player >= 0 && player < kPlayerSlotCount) {
    const SPlayerRecord& record = g_aPlayerRecords[player];
    if (record.pEntityTypes != nullptr) {
      if (index <= 0 || index > record.wEntityTypeCount) return nullptr;
      return &record.pEntityTypes[index];
    }
  }
  return GetEntityType(index);
}

WORD GetEntityTypeIndexByUniqueId(DWORD uniqueId) {
  if (g_pEntityTypes == nullptr || uniqueId == 0) return 0;
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i)
    if (g_pEntityTypes[i].etiIndex.dwUniqueId == uniqueId) return i;
  return 0;
}

SEntityType* GetEntityTypeByUniqueId(DWORD uniqueId) { return GetEntityType(GetEntityTypeIndexByUniqueId(uniqueId)); }

namespace {

bool IndexIn(const SEntityType* type, const SEntityType* table, WORD count, DWORD* index) {
  if (table == nullptr || type < table + 1 || type > table + count) return false;
  *index = static_cast<DWORD>(type - table);
  return true;
}

}  // namespace

bool LocateEntityType(const SEntityType* type, DWORD* index, DWORD* owner) {
  if (type == nullptr) return false;
  if (IndexIn(type, g_pEntityTypes, g_wEntityTypeCount, index)) {
    *owner = kGlobalTypeOwner;
    return true;
  }
  for (int player = 0; player < kPlayerSlotCount; ++player) {
    const SPlayerRecord& record = g_aPlayerRecords[player];
    if (IndexIn(type, record.pEntityTypes, record.wEntityTypeCount, index)) {
      *owner = static_cast<DWORD>(player);
      return true;
    }
  }
  return false;
}

namespace NEntityType {

float GetNearlyFullHp(const SEntityType& type) { return static_cast<float>(type.fP.Hp * 0.98); }

namespace {

// floor(max x global / globalMax + 0.5), clamped to 0 .. max.
float Rescaled(float max, float global, float globalMax) {
  if (globalMax == 0.0f) return max > 0.0f ? max : 0.0f;
  float value = std::floor(max * global / globalMax + 0.5f);
  if (value > max) value = max;
  return value > 0.0f ? value : 0.0f;
}

const SEntityType* GlobalOf(const SEntityType& type) {
  DWORD index = 0;
  DWORD owner = 0;
  if (!LocateEntityType(&type, &index, &owner)) return nullptr;
  return GetEntityType(static_cast<int>(index));
}

}  // namespace

void RescaleHp(SEntityType& type) {
  if (const SEntityType* global = GlobalOf(type)) type.fP.Hp = Rescaled(type.fP.MaxHp, global->fP.Hp, global->fP.MaxHp);
}

void RescaleMana(SEntityType& type) {
  if (const SEntityType* global = GlobalOf(type))
    type.fP.Mana = Rescaled(type.fP.MaxMana, global->fP.Mana, global->fP.MaxMana);
}

bool IsClass3(const SEntityType& type) { return type.cType == 3; }
bool IsRace2(const SEntityType& type) { return type.dwRaceUniqueId == 2; }
bool IsRaceA(const SEntityType& type) { return type.dwRaceUniqueId == 213420753; }
bool IsRaceB(const SEntityType& type) { return type.dwRaceUniqueId == 213420754; }
bool IsRaceC(const SEntityType& type) { return type.dwRaceUniqueId == 213420755; }

bool IsMinimapSpecial(const SEntityType& type) {
  for (DWORD id : {2u, 75881328u, 75881581u, 75881877u, 145550121u, 163791455u})
    if (type.etiIndex.dwUniqueId == id) return true;
  return false;
}

bool IsDieSpecial(const SEntityType& type) {
  for (DWORD id : {50u, 63u, 98u, 103320012u, 213420013u})
    if (type.etiIndex.dwUniqueId == id) return true;
  return false;
}

bool IsInTileset(const SEntityType& type, DWORD tilesetId) {
  if (!IsClass3(type) || type.adwInTileset.empty()) return true;
  for (DWORD id : type.adwInTileset)
    if (id == tilesetId) return true;
  return false;
}

namespace {

// Follows one reference chain from the type; the walk is bounded by the
// table size so that a circle of references cannot hang it.
bool LineHolds(const SEntityType& type, DWORD wanted, SEntityTypeRef SEntityType::*link) {
  const SEntityType* current = &type;
  for (int steps = 0; steps <= g_wEntityTypeCount + 1 && current != nullptr; ++steps) {
    const SEntityTypeRef& next = current->*link;
    if (next.dwUniqueId == 0) return false;
    if (next.dwUniqueId == wanted) return true;
    SEntityType* resolved = GetEntityType(next.index);
    if (resolved == nullptr || resolved->etiIndex.dwUniqueId != next.dwUniqueId)
      resolved = GetEntityTypeByUniqueId(next.dwUniqueId);
    current = resolved;
  }
  return false;
}

}  // namespace

bool IsSameLine(const SEntityType& type, const SEntityType& other) {
  const DWORD wanted = other.etiIndex.dwUniqueId;
  if (wanted == type.etiIndex.dwUniqueId) return true;
  if (wanted == 0) return false;
  return LineHolds(type, wanted, &SEntityType::etiLevelUp) || LineHolds(type, wanted, &SEntityType::etiLevelUpFrom);
}

const SVisualSet* GetTileVisualSet(const SVisualSet* const groups[3], bool a, bool b, int group) {
  if (groups == nullptr || group < 1 || group > 3 || groups[group - 1] == nullptr) return nullptr;
  const SVisualSet* sets = groups[group - 1];
  const int entry = (a ? 1 : 0) + (b ? 2 : 0);
  return sets[entry].GetCount() == 0 ? &sets[0] : &sets[entry];
}

SEntityType* GetTunnelOtherEndType(const SEntityType& type) {
  if (type.OnBuildShell == nullptr) return nullptr;
  return GetEntityType(type.OnBuildShell->etiTunnelOtherEnd.index);
}

bool HasTunnelOtherEnd(const SEntityType& type) {
  return type.OnBuildShell != nullptr && type.OnBuildShell->etiTunnelOtherEnd.dwUniqueId != 0;
}

}  // namespace NEntityType

DWORD SerializeEntityTypeRef(CWorldStream& stream, const SEntityType*& type) {
  if (stream.IsWriting()) {
    DWORD index = 0;
    DWORD owner = 0;
    BYTE present = LocateEntityType(type, &index, &owner) ? 1 : 0;
    stream.SerializeU8(present);
    if (present == 0) return XXX_OK;
    stream.SerializeU32(index);
    stream.SerializeU32(owner);
    return XXX_OK;
  }
  type = nullptr;
  BYTE present = 0;
  stream.SerializeU8(present);
  if (present == 0) return XXX_OK;
  DWORD index = 0;
  DWORD owner = 0;
  stream.SerializeU32(index);
  stream.SerializeU32(owner);
  if (index > 0xFFFF) return XXX_E_BADFORMAT;
  const SEntityType* found = owner > 14 ? GetEntityType(static_cast<int>(index))
                                        : GetPlayerEntityType(static_cast<int>(index), static_cast<int>(owner));
  if (found == nullptr) return XXX_E_BADFORMAT;
  type = found;
  return XXX_OK;
}
