/*
 * Answers the editor's questions about entity types and keeps a separate copy of the global type
 * table for each player slot. The copies live in one static holder that all the table functions
 * share. They have to be made from the global table first; after that a scenario's player set-up
 * can be applied to them and newly loaded graphics copied in. Making them again or releasing them
 * ends every record pointer handed out before.
 */
#include "editor/data/EditorEntityTypes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/Requirement.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/PlayerSetup.h"

namespace {

struct SEditorPlayerTables {
  std::vector<std::unique_ptr<SEntityType[]>> tables;
  // Per slot the availability state word of every type (count + 1), as the
  // scenario's player set-up gives them.
  std::vector<std::vector<DWORD>> states;
  // The type count at the time the tables were made. The global count may change later, so loops
  // over both tables take the smaller of the two.
  WORD wCount = 0;
};

SEditorPlayerTables& PlayerTables() {
  static SEditorPlayerTables tables;
  return tables;
}

// The shell whose need lists count for the type, by its class; null when
// a trigger condition decides or the type has no such shell.
template <class Pick>
BuildNeedList* ChooseNeedList(SEntityType& type, Pick pick) {
  if (type.cType == kTypeClassUnit || type.cType == kTypeClassHero) {
    if (type.OnProduceShell != nullptr && !type.OnProduceShell->pTg_Condition.IsSet())
      return &pick(*type.OnProduceShell);
  }
  if (type.cType == kTypeClassBuilding) {
    if (type.OnBuildShell != nullptr && !type.OnBuildShell->pTgAC_Condition.IsSet()) return &pick(*type.OnBuildShell);
  }
  return nullptr;
}

}  // namespace

// Takes the global table and count as they stand now, so it has to run again when either changes.
void BuildEntityTypeHash() { SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount); }

void FreeEntityTypeHash() { SetGlobalEntityTypes(nullptr, 0); }

BuildNeedList* GetNeedList(SEntityType& type) {
  // The two shell classes differ, hence the generic parameter. The return type is spelled out
  // because a plain lambda would return a copy, whose address ChooseNeedList could not take.
  return ChooseNeedList(type, [](auto& shell) -> BuildNeedList& { return shell.runTimeNeeds; });
}

BuildNeedList* GetBuildNeedList(SEntityType& type) {
  return ChooseNeedList(type, [](auto& shell) -> BuildNeedList& { return shell.needs; });
}

LONG GetLevelCount(const SEntityType& type) {
  if (type.AttackShell == nullptr) return 1;
  return static_cast<LONG>(type.AttackShell->levelUps.size()) + 1;
}

bool IsAllowedOnTileset(const SEntityType& type, const DWORD* pdwTilesetId) {
  if (type.cType != kTypeClassObject || type.adwInTileset.empty()) return true;
  // With no tileset given, an object type that is limited to certain tilesets is refused.
  if (pdwTilesetId == nullptr) return false;
  for (DWORD id : type.adwInTileset) {
    if (id == *pdwTilesetId) return true;
  }
  return false;
}

LONG GetRandomRotation(const SEntityType& type) {
  const LONG delta = type.iRandomRotate_Delta;
  // Drawn before the delta is tested, so a type with delta 0 uses up a random number as well and
  // the sequence does not depend on it.
  const LONG r = XxxRand();
  if (delta == 0) return type.iRandomRotate_RangeMin;
  const LONG steps = (type.iRandomRotate_RangeMax - type.iRandomRotate_RangeMin) / delta;
  // With a range of 0 to 360 and a delta of 90 there are 4 steps: r = 16384 gives 65536 / 32767 =
  // 2, so 180. The division comes last, as r / 32767 alone would be 0 for every smaller r. The
  // full 360 needs r = 32767.
  return type.iRandomRotate_RangeMin + delta * (r * steps / 32767);
}

int NeedListIndexOf(const BuildNeedList& list, LONG typeKey) { return list.FindFirstWord(typeKey); }

bool NeedListSameAs(const BuildNeedList& list, const BuildNeedList& other) {
  return RequirementsEqual(list, other);
}

void InitEditorPlayerTypeTables() {
  ReleaseEditorPlayerTypeTables();
  SEditorPlayerTables& own = PlayerTables();
  const WORD count = g_pEntityTypes != nullptr ? g_wEntityTypeCount : 0;
  own.wCount = count;
  for (int slot = 0; slot < kEditorPlayerTableCount; ++slot) {
    std::unique_ptr<SEntityType[]> table(new SEntityType[static_cast<size_t>(count) + 1]);
    for (WORD i = 1; i <= count; ++i) {
      table[i].ucOwner = static_cast<BYTE>(slot);
      AssignEntityType(table[i], g_pEntityTypes[i]);
    }
    own.tables.push_back(std::move(table));
    own.states.emplace_back(static_cast<size_t>(count) + 1, 0);
  }
}

void RefreshEditorPlayerTypeGraphics() {
  SEditorPlayerTables& own = PlayerTables();
  const WORD count = g_pEntityTypes != nullptr ? std::min(own.wCount, g_wEntityTypeCount) : 0;
  for (std::unique_ptr<SEntityType[]>& table : own.tables) {
    for (WORD i = 1; i <= count; ++i) {
      const SEntityType& from = g_pEntityTypes[i];
      SEntityType& to = table[i];
      to.vsDefault = from.vsDefault;
      to.vsLiving = from.vsLiving;
      to.vsHead = from.vsHead;
      to.vsSummon = from.vsSummon;
      to.pMinimapImage = from.pMinimapImage;
      to.pHeadImage = from.pHeadImage;
    }
  }
}

void ReleaseEditorPlayerTypeTables() {
  SEditorPlayerTables& own = PlayerTables();
  for (std::unique_ptr<SEntityType[]>& table : own.tables) {
    // Each copied record is released before its array goes, and wCount is cleared only afterwards
    // because this loop still needs it.
    for (WORD i = 1; i <= own.wCount; ++i) ReleaseCopiedEntityType(table[i]);
  }
  own.tables.clear();
  own.states.clear();
  own.wCount = 0;
}

SEntityType* GetEditorPlayerEntityType(int slot, int index) {
  SEditorPlayerTables& own = PlayerTables();
  // Index 0 is refused too, since records start at 1.
  if (slot < 0 || slot >= static_cast<int>(own.tables.size()) || index <= 0 || index > own.wCount) return nullptr;
  return &own.tables[static_cast<size_t>(slot)][static_cast<size_t>(index)];
}

DWORD ApplyEditorPlayerTypeChanges(const std::vector<BYTE>& block) {
  SEditorPlayerTables& own = PlayerTables();
  if (g_pEntityTypes == nullptr || own.tables.empty()) return XXX_OK;
  const WORD count = std::min(own.wCount, g_wEntityTypeCount);
  // Scratch records that point at the tables: the reader takes a record's
  // own table and state words from it.
  std::vector<SPlayerRecord> records(static_cast<size_t>(std::max(kEditorPlayerTableCount, kPlayerSetupReadPlayers)));
  for (int slot = 0; slot < static_cast<int>(records.size()); ++slot) {
    SPlayerRecord& record = records[static_cast<size_t>(slot)];
    record.ucSlot = static_cast<BYTE>(slot);
    // The reader may address more players than there are tables; such records stay without a type
    // table.
    if (slot >= static_cast<int>(own.tables.size())) continue;
    record.pEntityTypes = own.tables[static_cast<size_t>(slot)].get();
    record.wEntityTypeCount = count;
    record.adwTypeState.assign(count + 1u, 0);
    record.dwFlags |= kPlayerFlagExisting;
    // Puts back the global values first, so that changes from a block applied earlier do not
    // linger. Types 1 and 2 are not reset.
    for (WORD i = 3; i <= count; ++i) CopyTypeChanges(record, i, record.pEntityTypes[i], g_pEntityTypes[i], 0);
  }
  DWORD code = XXX_OK;
  if (!block.empty()) {
    SPlayerSetupTable table(records.data());
    code = ReadPlayerSetup(nullptr, block.data(), static_cast<DWORD>(block.size()), table, kPlayerSetupApplyTypes);
  }
  // Type values went straight into the tables through pEntityTypes, but the state words exist only
  // in the scratch records and must be copied out, also when the read failed partway.
  for (size_t slot = 0; slot < own.tables.size() && slot < own.states.size(); ++slot)
    own.states[slot] = records[slot].adwTypeState;
  return code;
}

DWORD GetEditorPlayerTypeState(int slot, int index) {
  const SEditorPlayerTables& own = PlayerTables();
  if (slot < 0 || slot >= static_cast<int>(own.states.size()) || index < 0) return 0;
  const std::vector<DWORD>& states = own.states[static_cast<size_t>(slot)];
  return static_cast<size_t>(index) < states.size() ? states[static_cast<size_t>(index)] : 0;
}
