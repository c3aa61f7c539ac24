// The entity types of the running game as the entity table reads them: the
// global table (record 0 holds no type, records 1 .. count the types) and
// each player's table, and the small queries on a type record.
#pragma once

#include <cstddef>

#include "gamedata/entities/EntityType.h"

class CGameData;
class CTilesetTable;
class CWorldStream;
class CEntityTypeHash;
struct SPlayerRecord;

// The owner word of the global table's records.
inline constexpr DWORD kGlobalTypeOwner = 28;
// The player number that names the global table in the look-ups.
inline constexpr BYTE kGlobalTypePlayer = 255;
// The unique id of the player entities' type.
inline constexpr DWORD kPlayerEntityTypeUniqueId = 167230130;

extern SEntityType* g_pEntityTypes;
extern WORD g_wEntityTypeCount;

// Publishes an array of count + 1 records as the global table (null, 0:
// none) and indexes it by unique id. The array stays owned by the caller.
void SetGlobalEntityTypes(SEntityType* types, WORD count);
// The unique-id index of the global table.
const CEntityTypeHash& GetEntityTypeHash();
// The global record at the index; null for 0 or an index past the count.
SEntityType* GetEntityType(int index);
// The record of the player's table (255 or a player without a table of his
// own: the global table); null outside the table.
SEntityType* GetPlayerEntityType(int index, int player);
// The index of the global type with the unique id; 0 when unknown.
WORD GetEntityTypeIndexByUniqueId(DWORD uniqueId);
SEntityType* GetEntityTypeByUniqueId(DWORD uniqueId);
// The index of a record of any table and the table's owner word (the
// player, or 28 for the global table); false for a record of no table.
bool LocateEntityType(const SEntityType* type, DWORD* index, DWORD* owner);

// Names of the two built-in types (indices 1 and 2).
inline constexpr const char* kWorldTypeName = "World";
inline constexpr const char* kGroundDimensionTypeName = "Ground Dimension";
// The per-frame rates of a move shell: this figure divided by its times.
inline constexpr float kMoveRateScale = 33.333332f;

// The global table's owner byte.
inline constexpr BYTE kGlobalTypeOwnerByte = 255;
// Levels whose flags have this bit set and kLevelFlagNoCliffHeight clear
// give the cliff types they list their height.
inline constexpr DWORD kLevelFlagCliffHeight = 0x1;
inline constexpr DWORD kLevelFlagNoCliffHeight = 0x10;
// dwFlags2 bit of a type listed by a level at least this high (either way).
inline constexpr DWORD kEntityTypeTallCliff = 0x800;
inline constexpr float kTallCliffHeight = 6.0f;
// The damage factors of units (class 1) and of every other class.
inline constexpr float kUnitDamageFactor = 1.0f;
inline constexpr float kOtherDamageFactor = 0.1f;
// The move shell's straight-path mode after the set-up.
inline constexpr BYTE kSetupStraightPathMode = 4;
// The cell records of an object's per-cell table (12 bytes each: two floats
// and a flag byte): under a shelter, and otherwise.
inline constexpr std::size_t kObjectCellRecordSize = 12;
struct SObjectCellRecord {
  float fA;
  float fB;
  BYTE ucFlag;
};
inline constexpr SObjectCellRecord kShelteredObjectCell = {0.0f, -0.3f, 1};
inline constexpr SObjectCellRecord kPlainObjectCell = {2.0f, 0.0f, 1};
// The cell record at `index` of a per-cell table of OnWorldShell run-time
// entries; false past its end.
bool GetObjectCellRecord(const OnWorldShell& shell, std::size_t index, SObjectCellRecord* out);
// The move shell's height word (its first run-time word, holding a float).
float GetMoveShellHeight(const MoveShell& shell);
// The headroom sum of a square base (the low byte of its spare word), which
// a player's copy adds to the headroom kind of the player's side.
inline BYTE GetHeadRoomSum(const SquareBaseShell& shell) { return static_cast<BYTE>(shell.dwSpare & 0xFF); }
// The weapon value of a weapon shell (its first leading run-time word) and
// the second effect field that keeps it (the second word).
inline DWORD GetWeaponValue(const WeaponShell& weapon) { return weapon.adwRunTime[0]; }
inline DWORD GetWeaponSecondEffect(const WeaponShell& weapon) { return weapon.adwRunTime[1]; }

// The parts of the set-up that belong to the action chains, filled in by
// the code that runs them: a type's creation chain is run once (mode 2, the
// type as actor and target), and a weapon with a weapon value gets the
// value's hit chain and, unless bit 29 of its flags is set, the opposite
// release chain. Without them those two steps do nothing.
struct SEntityTypeChainHooks {
  void (*pfnRunCreationChain)(SEntityType& type) = nullptr;
  void (*pfnAddWeaponValueChains)(WeaponShell& weapon, DWORD value) = nullptr;
};
void SetEntityTypeChainHooks(const SEntityTypeChainHooks& hooks);

// Completes the global table for a game, in this order: the built-in types;
// the item registry is reset; each level of `levels` (null: none) gives the
// cliff types it lists its height (fYCliffHack) and marks them tall; per
// type its index, production time in milliseconds, default armour (one
// entry per damage kind), damage factor, the move shell's per-frame rates,
// straight-path mode and height word, the OnWorld centre offset
// (CAOnWorld::InitShellCentreOffset) and an OnWorld radius of 0 made twice
// that offset's x; every object's per-cell table; per type its item bit
// (EntityItemRegistry.h) and its creation chain; last the weapon chains:
// every weapon shell's mana check and mana use chains (BuildWeaponManaChains)
// and the weapon-value chains of the hook.
void SetupWorldEntityTypes(int damageKindCount, CTilesetTable* levels = nullptr);
// Gives the armour named "Tree Armour" or "Invincible Armour" with its
// entries for the damage kinds.
void MakeDefaultArmour(OnDamage& armour, bool tree, int damageKindCount);

// At the start of a game: the game data loads the entity types (with their
// action trees); on failure its code is returned and no table is
// published. Otherwise the loaded array (record 0 holds no type) becomes
// the global table, the game data lets go of it, the unique-id index is
// built and SetupWorldEntityTypes completes it with one armour entry per
// damage kind of the game data. A load without any type, or with more than
// 65,535, gives 0x80048811.
DWORD StartGameEntityTypes(CGameData& data);
// At the end of a game: the item registry, the players' tables, the
// global table with its shells and the unique-id index go.
void ReleaseEntityTypes();

// Gives every active slot 0 to 14 its table. First the global records get
// owner word 28 and owner byte 255, and each weapon with a weapon value
// keeps it in its second effect field. Slots 12 and 13 read the global
// table, every other active slot gets a copy of it (AssignEntityType) whose
// owner byte and word are the slot, in which the harvest shell's carried
// amounts are multiplied by the second and its work times by the first
// factor of the player's record, the production time is divided by the
// third and the square base's headroom sum is added to the headroom of the
// player's side; then its counters, state words and modifier lists
// (PreparePlayerTypeTable), and its statistics block is cleared. Tables
// made before are released first.
void InitPlayerEntityTypes();
// Releases the players' own tables and clears the records' pointers to them.
void ReleasePlayerEntityTypes();

// Sizes a player's bookkeeping for his table of `count` types: counters,
// state words and, for a table of his own, a modifier list for every type
// with a move shell.
void PreparePlayerTypeTable(SPlayerRecord& record, WORD count);

// The per-player parts of the type tables of the active slots 0 to 13:
// per type 0 .. count, the modifier list (when the type has one), the
// state word, the OnBuildShell's and the AttackShell's saved words (when
// present). Modes 1 and 2 write; mode 3 appends the read modifiers, other
// modes replace them. A count that does not fit in the bytes left gives
// 0x80048005 and changes nothing further; a short stream throws
// CXxxException 0x80048005.
DWORD SerializePlayerEntityTypeTables(CWorldStream& stream);
// The per-type counters of the active slots 0 to 14: per slot (count + 1)
// x 15 16-bit counters of its table, in table order. Reading takes them
// only once every slot's counters are read: a stream that ends early
// throws CXxxException 0x80048005 and changes no counter.
void SerializePlayerTypeCounters(CWorldStream& stream);
// The finished researches of the active slots 0 to 13 (the records'
// aResearchGrants, in their order): per slot a u32 entry count, then per
// entry the u32 type index and the u32 number of finishes in a row. Read
// whole before any slot takes its list (then marked as read from a saved
// game): a count past the bytes left gives 0x80048005, a type index
// outside 1 .. the slot's type count, a number of 0 or a slot's numbers
// summing past kResearchGrantLimit give 0x80048811, and either changes no
// list.
DWORD SerializePlayerResearchGrants(CWorldStream& stream);

// Queries on one type record.
namespace NEntityType {

// Hp x 0.98.
float GetNearlyFullHp(const SEntityType& type);
// Hp (Mana) rescaled to the type's maximum from the global record of its
// index: floor(Max x g.Hp / g.MaxHp + 0.5), clamped to 0 .. Max.
void RescaleHp(SEntityType& type);
void RescaleMana(SEntityType& type);
bool IsClass3(const SEntityType& type);
bool IsRace2(const SEntityType& type);
bool IsRaceA(const SEntityType& type);
bool IsRaceB(const SEntityType& type);
bool IsRaceC(const SEntityType& type);
bool IsMinimapSpecial(const SEntityType& type);
bool IsDieSpecial(const SEntityType& type);
// For class 3 types with a tileset list: whether the id is in it; else true.
bool IsInTileset(const SEntityType& type, DWORD tilesetId);
// The other's unique id is the type's own or that of a type reached by
// following the level-up reference or the one after it.
bool IsSameLine(const SEntityType& type, const SEntityType& other);
// Entry (a ? 1 : 0) + (b ? 2 : 0) of the group's four visual sets (groups
// 1 to 3 of the given arrays), entry 0 when that one is empty; null for a
// missing array or another group.
const SVisualSet* GetTileVisualSet(const SVisualSet* const groups[3], bool a, bool b, int group);
// The tunnel's other end: the global type at the OnBuildShell's reference.
SEntityType* GetTunnelOtherEndType(const SEntityType& type);
bool HasTunnelOtherEnd(const SEntityType& type);

}  // namespace NEntityType

// The type reference save record: a present byte; then the index and the
// owner word (above 14: the global table). Reading a record whose index or
// owner lies outside the tables gives no type and 0x80048811; a short
// stream throws CXxxException 0x80048005.
DWORD SerializeEntityTypeRef(CWorldStream& stream, const SEntityType*& type);
