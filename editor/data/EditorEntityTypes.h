// The editor's queries on entity types and its players' type tables. The
// look-ups by index and unique id, the unique-id hash and the type copy are
// the world's (world/entities/EntityTypes.h, EntityTypeCopy.h); the
// editor's build leaves the entity trigger chain out of a copy.
#pragma once

#include <vector>

#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"

// Player slots with a table of their own in the editor.
inline constexpr int kEditorPlayerTableCount = 14;
// Race unique ids of the three peoples and of the neutral race.
inline constexpr DWORD kFirstRaceUniqueId = 0x0CB88AD1u;
inline constexpr DWORD kSecondRaceUniqueId = 0x0CB88AD2u;
inline constexpr DWORD kThirdRaceUniqueId = 0x0CB88AD3u;
inline constexpr DWORD kRaceIdTwo = 2;
// Type classes the need lists choose by.
inline constexpr BYTE kTypeClassUnit = 1;
inline constexpr BYTE kTypeClassBuilding = 2;
inline constexpr BYTE kTypeClassObject = 3;
inline constexpr BYTE kTypeClassHero = 8;

// Enters every type 1 .. count of the global table into the unique-id hash
// (made anew); FreeEntityTypeHash empties it with the table.
void BuildEntityTypeHash();
void FreeEntityTypeHash();

// The need list in force: a unit (class 1 or 8) produced without a trigger
// condition gives its OnProduceShell's, a building (class 2) built without
// one its OnBuildShell's; otherwise none.
BuildNeedList* GetNeedList(SEntityType& type);
// The list as loaded from the game data, chosen the same way.
BuildNeedList* GetBuildNeedList(SEntityType& type);
// The attack shell's level-ups + 1; 1 without an attack shell.
LONG GetLevelCount(const SEntityType& type);
// The level an entity of the type starts at: always 0.
inline LONG GetStartLevel(const SEntityType&) { return 0; }
// False only for an object type (class 3) whose tileset list is not empty
// and lacks the tileset.
bool IsAllowedOnTileset(const SEntityType& type, const DWORD* pdwTilesetId);
// RangeMin + Delta x (r x ((RangeMax - RangeMin) / Delta) / 32767) in
// integers, r from XxxRand; a delta of 0 gives RangeMin.
LONG GetRandomRotation(const SEntityType& type);
inline bool IsFirstRace(const SEntityType& type) { return type.dwRaceUniqueId == kFirstRaceUniqueId; }
inline bool IsSecondRace(const SEntityType& type) { return type.dwRaceUniqueId == kSecondRaceUniqueId; }
inline bool IsThirdRace(const SEntityType& type) { return type.dwRaceUniqueId == kThirdRaceUniqueId; }
inline bool IsRaceIdTwo(const SEntityType& type) { return type.dwRaceUniqueId == kRaceIdTwo; }

// Index of the first item with the type key (its table index); -1 when none.
int NeedListIndexOf(const BuildNeedList& list, LONG typeKey);
// Equal flags and counts, and every key of `list` among those of `other`.
bool NeedListSameAs(const BuildNeedList& list, const BuildNeedList& other);

// The players' own tables: for each of the 14 slots count + 1 records, the
// owner byte set to the slot before records 1 .. count are copied from the
// global table. Tables made before are released first.
void InitEditorPlayerTypeTables();
void ReleaseEditorPlayerTypeTables();
// The graphics loaded into the global types since the players' tables were
// made (visual sets and pictures) copied into every player's record of
// the type, which is the record an entity of the player draws with.
void RefreshEditorPlayerTypeGraphics();
// The per-player values and availability of the players' tables set from a
// scenario's player-setup block: every type from index 3 on first takes the
// global type's values and availability 0, then each slot's type changes of
// the block are applied (an empty block leaves the defaults). The read code of the block; a damaged block leaves the tables
// with the changes read before the damage.
DWORD ApplyEditorPlayerTypeChanges(const std::vector<BYTE>& block);
// A type's availability for a player as the last applied block gave it (0
// available, 1 researched, 2 not available); 0 outside the tables.
DWORD GetEditorPlayerTypeState(int slot, int index);
// A record of a player's table; null outside the tables or before they
// are made.
SEntityType* GetEditorPlayerEntityType(int slot, int index);
