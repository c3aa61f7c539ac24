/*
 * Holds the global entity type table of the running game, the index from unique id to table index,
 * and the private tables of the players. StartGameEntityTypes takes the loaded records over,
 * publishes them through SetGlobalEntityTypes and runs the set-up passes; InitPlayerEntityTypes
 * then copies the finished records for each active slot and applies that player's factors and
 * headroom. Record 0 of a table is no type, so indices run from 1 to the count and 0 means none.
 * Private copies share shells with the global records, so they must be released before the global
 * table goes. The rest saves and loads per-player type state and answers questions about single
 * types.
 */
#include "world/entities/EntityTypes.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/damage/ManaActions.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/entities/EntityTypesGeneration.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypePasses.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"

SEntityType* g_pEntityTypes = nullptr;
WORD g_wEntityTypeCount = 0;

namespace {

CEntityTypeHash& TypeHash() {
  static CEntityTypeHash hash;
  return hash;
}

}  // namespace

namespace {
// Goes up each time the global table is set or cleared, so code that keeps type pointers or
// indices can tell that they belong to an earlier table.
DWORD g_dwEntityTypesGeneration = 0;
}  // namespace

DWORD GetEntityTypesGeneration() { return g_dwEntityTypesGeneration; }

// The table is not taken over: the caller keeps it alive, with count + 1 records because record 0
// is not counted. A null table forces the count to 0, which keeps the loops over the types from
// running.
void SetGlobalEntityTypes(SEntityType* types, WORD count) {
  ++g_dwEntityTypesGeneration;
  g_pEntityTypes = types;
  g_wEntityTypeCount = types != nullptr ? count : 0;
  CEntityTypeHash& hash = TypeHash();
  hash.Clear();
  // Id 0 stands for no type and is left out. When two records have the same id, the later index
  // replaces the earlier one.
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i)
    if (g_pEntityTypes[i].etiIndex.dwUniqueId != 0) hash.Insert(g_pEntityTypes[i].etiIndex.dwUniqueId, i);
}

const CEntityTypeHash& GetEntityTypeHash() { return TypeHash(); }

SEntityType* GetEntityType(int index) {
  if (g_pEntityTypes == nullptr || index <= 0 || index > g_wEntityTypeCount) return nullptr;
  return &g_pEntityTypes[index];
}

// A player with his own table is answered from it alone: an index outside it gives null, not the
// global record. Slots out of range and players without a table read the global one.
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

// 0 serves as the answer for no table, no id and an unknown id alike, and GetEntityType turns it
// into null.
WORD GetEntityTypeIndexByUniqueId(DWORD uniqueId) {
  if (g_pEntityTypes == nullptr || uniqueId == 0) return 0;
  const WORD index = TypeHash().Find(uniqueId);
  return index <= g_wEntityTypeCount ? index : 0;
}

SEntityType* GetEntityTypeByUniqueId(DWORD uniqueId) { return GetEntityType(GetEntityTypeIndexByUniqueId(uniqueId)); }

namespace {

// The range starts at table + 1, so a pointer to record 0 is not accepted as a type. The distance
// from the table's start is the type's index.
bool IndexIn(const SEntityType* type, const SEntityType* table, WORD count, DWORD* index) {
  if (table == nullptr || type < table + 1 || type > table + count) return false;
  *index = static_cast<DWORD>(type - table);
  return true;
}

}  // namespace

// Finds a type by its address, so a record that lies in none of the tables gives false, even when
// it is a copy of a known type. On false the outputs are left as they were.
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

void MakeDefaultArmour(OnDamage& armour, bool tree, int damageKindCount) {
  armour.strName = tree ? "Tree Armour" : "Invincible Armour";
  armour.dwRunTime2 = 0;
  // A count of 0 or less leaves an empty list, yet the armour still counts as having resistances,
  // so set-up does not replace it later.
  armour.resistances.assign(static_cast<std::size_t>(damageKindCount > 0 ? damageKindCount : 0), SDamageResistance{});
  armour.bHasResistances = true;
  if (!tree) return;
  const SDamageResistance first[3] = {{100.0f, 0.0f, 1.0f}, {100.0f, 0.0f, 1.0f}, {100.0f, 1.0f, 0.0f}};
  // Bounded by the list as well: with 2 damage kinds the first two entries are set and the third
  // is dropped, while kinds past the third keep the default.
  for (std::size_t i = 0; i < 3 && i < armour.resistances.size(); ++i) armour.resistances[i] = first[i];
}

namespace {

SEntityTypeChainHooks& ChainHooks() {
  static SEntityTypeChainHooks hooks;
  return hooks;
}

// Every cliff type a level lists gets the level's height when the level asks
// for it, and is marked tall when the level is 6.0 high or deep.
void ApplyLevelHeights(CTilesetTable& levels) {
  // Later levels overwrite earlier ones, so a type listed by two height-giving levels ends with
  // the height of the last.
  for (int i = 0; i < levels.GetNumLevels(); ++i) {
    const SLevel& level = *levels.GetLevel(i);
    const bool givesHeight =
        (level.dwFlags & kLevelFlagCliffHeight) != 0 && (level.dwFlags & kLevelFlagNoCliffHeight) == 0;
    for (const SCliffList& list : level.CliffLists)
      for (int k = 0; k < list.GetCount(); ++k) {
        SEntityType* type = GetEntityTypeByUniqueId(list.Items[k].Eti.dwUniqueId);
        if (type == nullptr) continue;
        if (givesHeight && type->OnWorldShell) type->OnWorldShell->fYCliffHack = level.fHeight;
        // The mark does not depend on the height flags: a level at -6.0 marks its cliffs even when
        // it gives them no height.
        if (std::fabs(level.fHeight) >= kTallCliffHeight) type->dwFlags2 |= kEntityTypeTallCliff;
      }
  }
}

// The record is written byte by byte: the two floats at 0 and 4, the flag at 8 and zeros up to 11.
// GetObjectCellRecord reads the same layout, so the two must change together.
void PutObjectCellRecord(std::vector<BYTE>& table, std::size_t index, const SObjectCellRecord& record) {
  BYTE* at = table.data() + index * kObjectCellRecordSize;
  std::memcpy(at, &record.fA, 4);
  std::memcpy(at + 4, &record.fB, 4);
  at[8] = record.ucFlag;
  at[9] = at[10] = at[11] = 0;
}

// An object whose OnWorld shell carries a per-cell table: one record per
// cell of its shape, for sheltering objects and for the others. A table
// shorter than the shape grows to it.
void FillObjectCellTable(SEntityType& type) {
  OnWorldShell* shell = type.OnWorldShell.get();
  // An empty table means that the object has no cell records, so none is made for it.
  if (!NEntityType::IsClass3(type) || shell == nullptr || shell->runTimeEntries.empty()) return;
  const CGridShape* shape = shell->GetFootprintShape(0.0f);
  if (shape == nullptr || shape->iNumCells <= 0) return;
  const std::size_t cells = static_cast<std::size_t>(shape->iNumCells);
  // Extra bytes of a longer table are kept; the loop below rewrites just the records of the
  // shape's cells.
  if (shell->runTimeEntries.size() < cells * kObjectCellRecordSize)
    shell->runTimeEntries.resize(cells * kObjectCellRecordSize, 0);
  const bool sheltering = type.OnShelterShell != nullptr && type.OnShelterShell->wType != 0;
  for (std::size_t i = 0; i < cells; ++i)
    PutObjectCellRecord(shell->runTimeEntries, i, sheltering ? kShelteredObjectCell : kPlainObjectCell);
}

// The OnWorld centre offset is written first: a radius of 0 is made from
// it below.
void CompleteMoveAndPlacement(SEntityType& type) {
  CAOnWorld::InitShellCentreOffset(type);
  OnWorldShell* onWorld = type.OnWorldShell.get();
  if (MoveShell* move = type.MoveShell.get()) {
    // A time of 0 keeps its rate at 0 rather than making it infinite.
    move->fPathUnitPerFrame = move->fMoveTime > 0.0f ? kMoveRateScale / move->fMoveTime : 0.0f;
    move->fTurnRate = move->fTurnTime > 0.0f ? kMoveRateScale / move->fTurnTime : 0.0f;
    move->cStraightPathMode = kSetupStraightPathMode;
    // The radius is read as loaded, before the last step fills in a radius of 0, and its bits are
    // kept in an integer word that GetMoveShellHeight reads back.
    const float height = onWorld != nullptr ? onWorld->fRadius : 0.0f;
    std::memcpy(&move->dwRunTime1, &height, sizeof height);
  }
  // A centre offset of 1.5 gives a radius of 3.0; a radius that was loaded is kept.
  if (onWorld != nullptr && onWorld->fRadius == 0.0f) onWorld->fRadius = 2.0f * onWorld->fpCenterOffsetX;
}

void AddWeaponValueChains(SEntityType& type) {
  if (!type.AttackShell) return;
  auto add = ChainHooks().pfnAddWeaponValueChains;
  for (SAttackWeapon& entry : type.AttackShell->weapons) {
    if (entry.pWeapon == nullptr) continue;
    // The mana chains are built for each weapon, whereas the hook is called just for weapons with
    // a value other than 0.
    BuildWeaponManaChains(*entry.pWeapon);
    if (add != nullptr && GetWeaponValue(*entry.pWeapon) != 0) add(*entry.pWeapon, GetWeaponValue(*entry.pWeapon));
  }
}

}  // namespace

void SetEntityTypeChainHooks(const SEntityTypeChainHooks& hooks) { ChainHooks() = hooks; }

bool GetObjectCellRecord(const OnWorldShell& shell, std::size_t index, SObjectCellRecord* out) {
  // The division drops an incomplete record at the end of the table. On false the output is not
  // written.
  if (index >= shell.runTimeEntries.size() / kObjectCellRecordSize) return false;
  const BYTE* at = shell.runTimeEntries.data() + index * kObjectCellRecordSize;
  std::memcpy(&out->fA, at, 4);
  std::memcpy(&out->fB, at + 4, 4);
  out->ucFlag = at[8];
  return true;
}

float GetMoveShellHeight(const MoveShell& shell) {
  float height = 0.0f;
  std::memcpy(&height, &shell.dwRunTime1, sizeof height);
  return height;
}

// Runs once per freshly loaded table, after SetGlobalEntityTypes. It multiplies build times and
// halves move times in place, so a second run would change them again. Its loops are separate so
// that each step finds the earlier one finished for all types.
void SetupWorldEntityTypes(int damageKindCount, CTilesetTable* levels) {
  static const struct {
    const char* name;
    WORD kind;
    BYTE value;
    BYTE flags;
  } builtIns[2] = {{kWorldTypeName, 2, 0, 0x2}, {kGroundDimensionTypeName, 0, 1, 0x6}};
  // The first two types are built in: their name and shelter shell are replaced whatever was
  // loaded. A table with a single type gets just the first.
  for (int i = 0; i < 2 && i + 1 <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i + 1];
    type.szName = builtIns[i].name;
    type.OnShelterShell = std::make_unique<OnShelterShell>();
    type.OnShelterShell->wType = builtIns[i].kind;
    type.OnShelterShell->cMode = builtIns[i].value;
    type.OnShelterShell->cFlags = builtIns[i].flags;
  }
  // The registry still holds the items of the previous table, so it is emptied before the new ones
  // are registered below.
  GetEntityItemRegistry().Reset();
  if (levels != nullptr) ApplyLevelHeights(*levels);
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    type.etiIndex.index = i;
    if (type.OnProduceShell) type.OnProduceShell->fBuildTime *= 1000.0f;
    // Loaded resistances are kept; the default is for types that came without any.
    if (!type.onDamage.bHasResistances) {
      const bool tree = type.OnHarvestShell != nullptr && type.OnHarvestShell->cResourceType == 1;
      MakeDefaultArmour(type.onDamage, tree, damageKindCount);
    }
    type.fDamageFactor = type.cType == 1 ? kUnitDamageFactor : kOtherDamageFactor;
    CompleteMoveAndPlacement(type);
  }
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) FillObjectCellTable(g_pEntityTypes[i]);
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    // Items are registered before their own type's creation chain runs.
    GetEntityItemRegistry().Register(type.EntityItemType.get());
    if (type.pTgActionChain.IsSet() && ChainHooks().pfnRunCreationChain != nullptr)
      ChainHooks().pfnRunCreationChain(type);
  }
  // Starts once the creation chains of all types have run.
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) AddWeaponValueChains(g_pEntityTypes[i]);
  AdjustEntityTypesAfterLoad();
}

namespace {

// The players' own tables. Copies share shells with the global table, so
// they are only ever destroyed through ReleaseCopiedEntityType, also when
// the program ends.
struct SOwnTypeTables {
  std::unique_ptr<SEntityType[]> tables[kPlayerSlotCount];
  WORD counts[kPlayerSlotCount] = {};

  ~SOwnTypeTables() { ReleaseAll(); }
  void Release(int slot) {
    if (!tables[slot]) return;
    // Includes record 0, since the array holds counts + 1 records. This must come before the
    // reset, which would otherwise destroy shells that the global table still uses.
    for (std::size_t i = 0; i <= counts[slot]; ++i) ReleaseCopiedEntityType(tables[slot][i]);
    tables[slot].reset();
    counts[slot] = 0;
  }
  void ReleaseAll() {
    for (int slot = 0; slot < kPlayerSlotCount; ++slot) Release(slot);
  }
};

SOwnTypeTables& OwnTypeTables() {
  static SOwnTypeTables tables;
  return tables;
}

// These two slots get no copies: their table pointer stays null, so GetPlayerEntityType sends them
// to the global table.
bool ReadsGlobalTable(int slot) { return slot == kSpecialPlayerKindA || slot == kSpecialPlayerKindB; }

// The side's headroom kind gets the shell's headroom sum (the low byte of
// its spare word); byte arithmetic, as the headroom values are bytes.
void ApplySideHeadRoom(SEntityType& type, const SPlayerRecord& record) {
  SquareBaseShell* shell = type.SquareBaseShell.get();
  // Sides 0 to 2 have a headroom entry; a player on another side changes nothing.
  if (shell == nullptr || record.ucSide > 2) return;
  signed char& room = shell->HeadRoom[record.ucSide];
  // The sum wraps as a byte: a room of 3 with a stored sum of 255 gives 258, which wraps to 2, the
  // same as adding -1.
  room = static_cast<signed char>(static_cast<BYTE>(static_cast<BYTE>(room) + GetHeadRoomSum(*shell)));
}

void ApplyPlayerFactors(SEntityType& type, const SPlayerRecord& record) {
  // An object's shells are the global ones: scaling them here would scale
  // them once for every player.
  if (SharesUnitShells(type)) return;
  if (HarvestShell* harvest = type.HarvestShell.get()) {
    // Factor 1 scales what is carried and factor 0 the time the work takes, while factor 2 below
    // divides, so a build time of 10000 with a factor of 2 becomes 5000.
    for (float& amount : harvest->CarryableAmount) amount *= record.afFactors[1];
    for (float& time : harvest->WorkTime) time *= record.afFactors[0];
  }
  // A factor of 0 would make the time infinite; it leaves the time as it is.
  if (type.OnProduceShell && record.afFactors[2] != 0.0f) type.OnProduceShell->fBuildTime /= record.afFactors[2];
}

}  // namespace

namespace {

// The global table of the running game when StartGameEntityTypes made it.
std::vector<SEntityType>& GameTypes() {
  static std::vector<SEntityType> types;
  return types;
}

}  // namespace

// The loaded table is checked before anything of the running game is released, so a failed load
// leaves the current types in place. A table with fewer than two records holds nothing besides
// record 0.
DWORD StartGameEntityTypes(CGameData& data) {
  const DWORD result = data.LoadEntityTypes(true);
  auto* table = dynamic_cast<CEntityTypeTable*>(data.GetEntityTypes());
  if (result != 0 || table == nullptr || table->GetCount() < 2 || table->GetCount() > 0x10000) {
    data.DetachEntityTypes();
    return result != 0 ? result : XXX_E_BADFORMAT;
  }
  // The old player tables share shells with the old global records, so they must go before the new
  // records are moved in over them.
  ReleaseEntityTypes();
  std::vector<SEntityType>& types = GameTypes();
  types = table->Forget();
  data.DetachEntityTypes();
  // The vector counts record 0, the type count does not: 101 records are 100 types.
  SetGlobalEntityTypes(types.data(), static_cast<WORD>(types.size() - 1));
  SetupWorldEntityTypes(data.m_DamageResistances.GetCount(), &data.m_Tilesets);
  return 0;
}

// The order matters: the registry points at the types' items and the player tables share their
// shells, so both are let go before the records are destroyed.
void ReleaseEntityTypes() {
  GetEntityItemRegistry().Reset();
  ReleasePlayerEntityTypes();
  std::vector<SEntityType>& types = GameTypes();
  // The global pointer is cleared only when it points at this file's own vector; a table that
  // someone else set stays in place.
  if (!types.empty() && g_pEntityTypes == types.data()) SetGlobalEntityTypes(nullptr, 0);
  types.clear();
}

void ReleasePlayerEntityTypes() {
  // The default triggers researches gave the types go with the tables: a
  // later table at the same address must not find them.
  CAOnTrigger::ReleaseTypeTriggers();
  SOwnTypeTables& own = OwnTypeTables();
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    SPlayerRecord& record = g_aPlayerRecords[slot];
    // A record is cleared just when it points at the table being released, so a table it got from
    // elsewhere is left alone. This happens before the release, while the addresses can still be
    // compared.
    if (own.tables[slot] && record.pEntityTypes == own.tables[slot].get()) {
      record.pEntityTypes = nullptr;
      record.wEntityTypeCount = 0;
    }
    own.Release(slot);
  }
}

namespace {

// The global records before the copies are made: owner 28 (the byte then
// 255, record 0 included), each weapon's value kept in its second effect
// field.
void PrepareGlobalTypesForCopies() {
  if (g_pEntityTypes == nullptr) return;
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    type.dwOwner = kGlobalTypeOwner;
    type.ucOwner = static_cast<BYTE>(kGlobalTypeOwner);
    if (!type.AttackShell) continue;
    // Done before the copying, so that the players' weapon copies are made from entries that
    // already hold the value. A value of 0 leaves the field as it was.
    for (SAttackWeapon& entry : type.AttackShell->weapons)
      if (entry.pWeapon != nullptr && GetWeaponValue(*entry.pWeapon) != 0)
        entry.pWeapon->adwRunTime[1] = GetWeaponValue(*entry.pWeapon);
  }
  // Overwrites the owner byte set above and includes record 0, which the loop before it skips.
  for (WORD i = 0; i <= g_wEntityTypeCount; ++i) g_pEntityTypes[i].ucOwner = kGlobalTypeOwnerByte;
}

}  // namespace

// Has to follow the set-up of the global table, because the copies take its finished values.
// Inactive slots get no table, and tables from an earlier call are released first.
void InitPlayerEntityTypes() {
  ReleasePlayerEntityTypes();
  PrepareGlobalTypesForCopies();
  SOwnTypeTables& own = OwnTypeTables();
  const WORD count = g_pEntityTypes != nullptr ? g_wEntityTypeCount : 0;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    SPlayerRecord& record = g_aPlayerRecords[slot];
    if (!record.IsActive()) continue;
    record.pEntityTypes = nullptr;
    // The count is set for the slots that read the global table too, although their table pointer
    // stays null.
    record.wEntityTypeCount = count;
    if (!ReadsGlobalTable(slot) && count > 0) {
      own.tables[slot] = std::make_unique<SEntityType[]>(static_cast<std::size_t>(count) + 1);
      own.counts[slot] = count;
      SEntityType* table = own.tables[slot].get();
      for (WORD i = 1; i <= count; ++i) {
        AssignEntityType(table[i], g_pEntityTypes[i]);
        // The owner is written after the copy, which would otherwise overwrite it with the global
        // owner.
        table[i].ucOwner = static_cast<BYTE>(slot);
        table[i].dwOwner = static_cast<DWORD>(slot);
        ApplyPlayerFactors(table[i], record);
        ApplySideHeadRoom(table[i], record);
      }
      table[0].ucOwner = static_cast<BYTE>(slot);
      table[0].dwOwner = static_cast<DWORD>(slot);
      // Published once all its records are filled, and before PreparePlayerTypeTable, which looks
      // at the move shells of this table.
      record.pEntityTypes = table;
    }
    PreparePlayerTypeTable(record, count);
    record.abTypeTableStatistics.fill(0);
    record.dwTypeTableStatisticsWord = 0;
  }
}

void PreparePlayerTypeTable(SPlayerRecord& record, WORD count) {
  // One more than the count, so that the arrays can be indexed by the type index directly; with 10
  // types each type has its entries at 1 to 10.
  const std::size_t records = static_cast<std::size_t>(count) + 1;
  record.awTypeCounters.assign(records * kTypeCounterCount, 0);
  record.adwTypeState.assign(records, 0);
  record.aTypeModifiers.assign(records, STypeModifierList{});
  record.abHasModifiers.assign(records, 0);
  record.aResearchGrants.clear();
  record.bResearchGrantsLoaded = false;
  // Slots on the global table keep all their modifier flags at 0; with a table of his own, a
  // player gets the flag for the types that can move.
  if (record.pEntityTypes == nullptr) return;
  for (std::size_t i = 1; i < records; ++i)
    if (record.pEntityTypes[i].MoveShell != nullptr) record.abHasModifiers[i] = 1;
}

namespace {

// The table a slot's saved parts walk: his own or the global one.
bool SlotTable(int slot, SEntityType*& types, WORD& count) {
  const SPlayerRecord& record = g_aPlayerRecords[slot];
  if (!record.IsActive()) return false;
  types = record.pEntityTypes != nullptr ? record.pEntityTypes : g_pEntityTypes;
  count = record.pEntityTypes != nullptr ? record.wEntityTypeCount : g_wEntityTypeCount;
  return types != nullptr;
}

// The item count and the stored allocation come first, then 8 bytes per item: two 16-bit words and
// a float.
DWORD SerializeModifiers(CWorldStream& stream, STypeModifierList& list) {
  DWORD items = static_cast<DWORD>(list.items.size());
  DWORD allocated = list.dwAllocated;
  stream.SerializeU32(items);
  stream.SerializeU32(allocated);
  if (stream.IsWriting()) {
    for (STypeModifier& item : list.items) {
      stream.SerializeU16(item.wId);
      stream.SerializeU16(item.wSpare);
      stream.SerializeFloat(item.fValue);
    }
    return XXX_OK;
  }
  // Checked before any item is read: 100 items need 800 remaining bytes, so a damaged count is
  // refused instead of filling the list.
  if (static_cast<std::size_t>(items) > stream.GetRemaining() / 8) return XXX_E_STREAMREAD;
  // In mode 3 the items read are added to those already in the list.
  if (stream.GetMode() != 3) list.items.clear();
  for (DWORD k = 0; k < items; ++k) {
    STypeModifier item;
    stream.SerializeU16(item.wId);
    stream.SerializeU16(item.wSpare);
    stream.SerializeFloat(item.fValue);
    list.items.push_back(item);
  }
  // The allocation read from the stream is not used; it is counted up again in steps of kGrowth
  // until it covers the items.
  list.dwAllocated = 0;
  while (list.dwAllocated < list.items.size()) list.dwAllocated += STypeModifierList::kGrowth;
  // The top modifier is not in the stream, so it has to be worked out again from the list.
  list.UpdateTopModifier();
  return XXX_OK;
}

}  // namespace

// The stream holds no type count and no flags saying which parts follow. Loading therefore needs
// the same active slots, type table, shells and modifier flags as saving, or the reads go out of
// step.
DWORD SerializePlayerEntityTypeTables(CWorldStream& stream) {
  for (int slot = 0; slot < 14; ++slot) {
    SEntityType* types = nullptr;
    WORD count = 0;
    if (!SlotTable(slot, types, count)) continue;
    SPlayerRecord& record = g_aPlayerRecords[slot];
    const std::size_t records = static_cast<std::size_t>(count) + 1;
    // The arrays are grown where they are too short, so a slot that was not prepared for this
    // table can still be walked.
    if (record.adwTypeState.size() < records) record.adwTypeState.resize(records, 0);
    if (record.aTypeModifiers.size() < records) record.aTypeModifiers.resize(records);
    if (record.abHasModifiers.size() < records) record.abHasModifiers.resize(records, 0);
    // Every type including the last one, so that no state is lost.
    for (std::size_t i = 0; i < records; ++i) {
      // The flag decides whether a modifier list is in the stream at all, so it must already be
      // set before loading.
      if (record.abHasModifiers[i] != 0) {
        const DWORD result = SerializeModifiers(stream, record.aTypeModifiers[i]);
        if (result != XXX_OK) return result;
      }
      stream.SerializeU32(record.adwTypeState[i]);
      SEntityType& type = types[i];
      if (type.OnBuildShell) stream.SerializeU32(type.OnBuildShell->adwRunTime[0]);
      if (type.AttackShell) stream.SerializeU32(type.AttackShell->dwRunTime);
    }
  }
  return XXX_OK;
}

// The length of each array comes from the player's record and not from the stream, so
// PreparePlayerTypeTable must have sized it for the same table before loading.
void SerializePlayerTypeCounters(CWorldStream& stream) {
  if (stream.IsWriting()) {
    for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
      SPlayerRecord& record = g_aPlayerRecords[slot];
      if (!record.IsActive()) continue;
      for (WORD& counter : record.awTypeCounters) stream.SerializeU16(counter);
    }
    return;
  }
  // All slots are read into a buffer first, so a stream that is too short throws before any
  // player's counters are changed.
  std::vector<std::vector<WORD>> read(kPlayerSlotCount);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if (!record.IsActive()) continue;
    if (record.awTypeCounters.size() > stream.GetRemaining() / 2) throw CXxxException(XXX_E_STREAMREAD);
    read[slot].resize(record.awTypeCounters.size());
    for (WORD& counter : read[slot]) stream.SerializeU16(counter);
  }
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    if (g_aPlayerRecords[slot].IsActive()) g_aPlayerRecords[slot].awTypeCounters = std::move(read[slot]);
}

DWORD SerializePlayerResearchGrants(CWorldStream& stream) {
  if (stream.IsWriting()) {
    for (int slot = 0; slot < 14; ++slot) {
      SPlayerRecord& record = g_aPlayerRecords[slot];
      if (!record.IsActive()) continue;
      DWORD count = static_cast<DWORD>(record.aResearchGrants.size());
      stream.SerializeU32(count);
      for (SResearchGrant& grant : record.aResearchGrants) {
        stream.SerializeU32(grant.dwTypeIndex);
        stream.SerializeU32(grant.dwCount);
      }
    }
    return XXX_OK;
  }
  // Buffered like the type counters: an error in a later slot leaves the grants of the earlier
  // slots untouched.
  std::vector<std::vector<SResearchGrant>> read(14);
  for (int slot = 0; slot < 14; ++slot) {
    SEntityType* types = nullptr;
    WORD typeCount = 0;
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if (!record.IsActive()) continue;
    // When there is no table the type count is 0, so the check below refuses any grant.
    SlotTable(slot, types, typeCount);
    DWORD count = 0;
    stream.SerializeU32(count);
    // Each grant takes 8 bytes, so the count is held against the remaining bytes before the list
    // is sized by it.
    if (static_cast<std::size_t>(count) > stream.GetRemaining() / 8) return XXX_E_STREAMREAD;
    read[slot].resize(count);
    DWORD total = 0;
    for (SResearchGrant& grant : read[slot]) {
      stream.SerializeU32(grant.dwTypeIndex);
      stream.SerializeU32(grant.dwCount);
      // The limit holds for the sum of a player's grants. It is compared by subtraction, because
      // adding a huge count to the total could wrap round; the total stays within the limit, so
      // the subtraction cannot go below 0.
      if (grant.dwTypeIndex == 0 || grant.dwTypeIndex > typeCount || grant.dwCount == 0 ||
          grant.dwCount > kResearchGrantLimit - total)
        return XXX_E_BADFORMAT;
      total += grant.dwCount;
    }
  }
  for (int slot = 0; slot < 14; ++slot) {
    SPlayerRecord& record = g_aPlayerRecords[slot];
    if (!record.IsActive()) continue;
    record.aResearchGrants = std::move(read[slot]);
    // Set for each active slot, even one with no grants, whereas PreparePlayerTypeTable sets it
    // back to false.
    record.bResearchGrantsLoaded = true;
  }
  return XXX_OK;
}

namespace NEntityType {

float GetNearlyFullHp(const SEntityType& type) { return static_cast<float>(type.fP.Hp * 0.98); }

namespace {

// floor(max x global / globalMax + 0.5), clamped to 0 .. max.
float Rescaled(float max, float global, float globalMax) {
  // With no global maximum there is no ratio to keep, so the full maximum is taken. Otherwise a
  // maximum of 150 with a global 80 of 100 gives 120, and 15 with 1 of 2 gives 7.5, rounded up to
  // 8.
  if (globalMax == 0.0f) return max > 0.0f ? max : 0.0f;
  float value = std::floor(max * global / globalMax + 0.5f);
  if (value > max) value = max;
  return value > 0.0f ? value : 0.0f;
}

// A player's copy has the same index as the global record it was made from, which is how the
// unscaled values are found.
const SEntityType* GlobalOf(const SEntityType& type) {
  DWORD index = 0;
  DWORD owner = 0;
  if (!LocateEntityType(&type, &index, &owner)) return nullptr;
  return GetEntityType(static_cast<int>(index));
}

}  // namespace

// Meant to follow a change of the type's maximum: the current value is made afresh from the global
// ratio. A type outside the known tables is left unchanged.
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
  // The tileset list restricts objects alone; other classes, and objects with an empty list,
  // belong to every tileset.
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
    // The id in the reference itself is compared, so a match counts even when the type it names is
    // not in the table.
    if (next.dwUniqueId == wanted) return true;
    SEntityType* resolved = GetEntityType(next.index);
    // The index in a reference may not fit the current table, so it is accepted only if the record
    // there has the expected id; otherwise the type is looked up by id.
    if (resolved == nullptr || resolved->etiIndex.dwUniqueId != next.dwUniqueId)
      resolved = GetEntityTypeByUniqueId(next.dwUniqueId);
    current = resolved;
  }
  return false;
}

}  // namespace

// Compares ids, so a player's copy and the global record count as the same type. Each direction is
// walked on its own: when A levels up to B and B to C, the first walk from A finds C at its second
// step.
bool IsSameLine(const SEntityType& type, const SEntityType& other) {
  const DWORD wanted = other.etiIndex.dwUniqueId;
  if (wanted == type.etiIndex.dwUniqueId) return true;
  if (wanted == 0) return false;
  return LineHolds(type, wanted, &SEntityType::etiLevelUp) || LineHolds(type, wanted, &SEntityType::etiLevelUpFrom);
}

// Each group is an array of four sets, chosen by a as 1 and b as 2: b alone gives entry 2, both
// give entry 3. An empty set falls back to entry 0, which may itself be empty.
const SVisualSet* GetTileVisualSet(const SVisualSet* const groups[3], bool a, bool b, int group) {
  if (groups == nullptr || group < 1 || group > 3 || groups[group - 1] == nullptr) return nullptr;
  const SVisualSet* sets = groups[group - 1];
  const int entry = (a ? 1 : 0) + (b ? 2 : 0);
  return sets[entry].GetCount() == 0 ? &sets[0] : &sets[entry];
}

SEntityType* GetTunnelOtherEndType(const SEntityType& type) {
  // The other end is found by index in the global table, while HasTunnelOtherEnd tests the unique
  // id. An index out of range gives null.
  if (type.OnBuildShell == nullptr) return nullptr;
  return GetEntityType(type.OnBuildShell->etiTunnelOtherEnd.index);
}

bool HasTunnelOtherEnd(const SEntityType& type) {
  return type.OnBuildShell != nullptr && type.OnBuildShell->etiTunnelOtherEnd.dwUniqueId != 0;
}

}  // namespace NEntityType

// A pointer is saved as a presence byte, the table index and the owner. Global type 7 is written
// as 1, 7 and the global owner; a null pointer or a type outside the tables is written as a single
// 0 and loads as null.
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
  // Cleared first, so a failed load leaves null and not the pointer the caller had before.
  type = nullptr;
  BYTE present = 0;
  stream.SerializeU8(present);
  if (present == 0) return XXX_OK;
  DWORD index = 0;
  DWORD owner = 0;
  stream.SerializeU32(index);
  stream.SerializeU32(owner);
  if (index > 0xFFFF) return XXX_E_BADFORMAT;
  // The global owner lies above 14 and so selects the global table. Other owners go through
  // GetPlayerEntityType, so the player tables must exist before such references are loaded.
  const SEntityType* found = owner > 14 ? GetEntityType(static_cast<int>(index))
                                        : GetPlayerEntityType(static_cast<int>(index), static_cast<int>(owner));
  if (found == nullptr) return XXX_E_BADFORMAT;
  type = found;
  return XXX_OK;
}
