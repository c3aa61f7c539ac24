// The record the player properties sheet edits the per-player entity types
// through: the 14 player slots with their own type tables and state words,
// the global type table with the defaults and the shared properties, and
// the set of slots being edited. The pages read and write values only
// through it; the per-player values live where the scenario's player
// set-up writer finds them (each slot record's own table and state words),
// the shared ones (name, "Force load dynamic", requirements, weapons) in
// the global table, where the scenario's type settings writer finds them.
//
// Of a research, the maximum research count and the research count are
// the type record's two rotation words (iRandomRotate_Delta and
// iRandomRotate_RangeMin, which a research never uses for a facing), its
// cost modifiers the production shell's run-time costs and its build-time
// modifier the bit pattern of the production shell's run-time word: the
// values the set-up writer carries for every type of a player's table.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponOverride.h"
#include "gameserver/players/PlayerRecords.h"

class CPlayer;
class CRaceTable;

inline constexpr int kTechTreeSlotCount = 14;
// The number bytes of the two slots the tech tree never shows.
inline constexpr BYTE kTechTreeHiddenSlotA = 12;
inline constexpr BYTE kTechTreeHiddenSlotB = 13;
// Type kinds (cType).
inline constexpr BYTE kTechKindUnit = 1;
inline constexpr BYTE kTechKindBuilding = 2;
inline constexpr BYTE kTechKindResearch = 8;
// The type whose experience counter is shown.
inline constexpr DWORD kTechExperienceTypeId = 87;
// "Force load dynamic" defaults to this bit of dwFlags.
inline constexpr DWORD kTechForceLoadDynamicFlag = 0x02000000u;

// The per-player properties, numbered as the property list's rows.
enum ETechProperty : int {
  kTechMaxHp = 28,
  kTechMaxMana = 29,
  kTechArmour = 30,
  kTechGoldCost = 31,
  kTechWoodCost = 32,
  kTechGemCost = 33,
  kTechBuildTime = 34,
  kTechMaxResearchTimes = 35,
  kTechResearchTimes = 36,
  kTechGoldCostModifier = 37,
  kTechWoodCostModifier = 38,
  kTechGemCostModifier = 39,
  kTechBuildTimeModifier = 40,
  kTechExperience = 41,
};
inline constexpr int kTechFirstProperty = kTechMaxHp;
inline constexpr int kTechLastProperty = kTechExperience;

// Availability of a type for one player (the slot record's state word).
inline constexpr DWORD kTechAvailable = 0;
inline constexpr DWORD kTechResearched = 1;
inline constexpr DWORD kTechNotAvailable = 2;
// Combined states of the editing set: 0 nothing selected, availability + 1
// when every selected slot agrees, 4 mixed.
inline constexpr int kTechCombinedNone = 0;
inline constexpr int kTechCombinedAvailable = 1;
inline constexpr int kTechCombinedResearched = 2;
inline constexpr int kTechCombinedNotAvailable = 3;
inline constexpr int kTechCombinedMixed = 4;

struct STechTreeSlot {
  // Name and number byte; the number byte is the record's slot when there
  // is no player.
  const CPlayer* pPlayer = nullptr;
  // The slot record: its own type table (pEntityTypes, indexed like the
  // global table) and its state words.
  SPlayerRecord* pRecord = nullptr;
  // The slot's entry of the colour table (0x00RRGGBB).
  DWORD dwColour = 0;
  bool bSelected = false;

  BYTE GetNumber() const;
  const char* GetName() const;
  SEntityType* GetType(int index) const;
  bool IsListable() const;
};

// A per-player value over the editing set.
struct STechValue {
  float fValue = 0;
  float fDefault = 0;
  bool bMixed = false;
  // False when no slot is selected (value and mixed then mean nothing).
  bool bAny = false;
};

class CTechTreeData {
 public:
  // races: the race table (its count is the race count); records: the 14
  // slot records in slot order (players may be null); colours: 14 values
  // or null; globalTypes: the global table of typeCount records (index 0
  // included). Nothing is selected.
  CTechTreeData(const CRaceTable* races, SPlayerRecord* const (&records)[kTechTreeSlotCount],
                const CPlayer* const* players, const DWORD* colours, SEntityType* globalTypes, int typeCount);
  CTechTreeData(const CTechTreeData&) = delete;
  CTechTreeData& operator=(const CTechTreeData&) = delete;

  int GetRaceCount() const { return m_iRaceCount; }
  const CRaceTable* GetRaces() const { return m_pRaces; }
  int GetTypeCount() const { return m_iTypeCount; }
  SEntityType* GetGlobalType(int index) const;
  STechTreeSlot& Slot(int slot) { return m_aSlots[slot]; }
  const STechTreeSlot& Slot(int slot) const { return m_aSlots[slot]; }
  // What the weapon records are reset and compared with.
  void SetWeaponEnvironment(const SWeaponOverrideEnv& env) { m_WeaponEnv = env; }
  const SWeaponOverrideEnv& GetWeaponEnvironment() const { return m_WeaponEnv; }

  // The editing set. Selecting a slot that is not listable changes nothing.
  void Select(int slot, bool selected);
  void SelectAll(bool selected);
  bool AnySelected() const;
  bool AllSelected() const;

  // Whether the property has a row for the type (by its kind and shells).
  static bool HasProperty(const SEntityType& type, int property);
  // One slot's value of a type; 0 for a property the type lacks.
  float GetTypeValue(int slot, int index, int property) const;
  // Writes one slot's value of a type with the property's rules.
  void SetTypeValue(int slot, int index, int property, float value);
  // The value over the editing set, first selected slot first; the
  // default is the global type's.
  STechValue GetValueForSelected(int index, int property) const;
  void SetValueForSelected(int property, int index, float value);
  // The largest maximum research count among the selected slots (at least
  // 1), and whether the type is researched in every selected slot.
  int GetLargestMaxResearchTimes(int index) const;
  bool ResearchedInEverySelected(int index) const;

  DWORD GetAvailabilityOf(int slot, int index) const;
  int GetAvailability(int index) const;
  // Moves the combined state on and writes the new availability to every
  // selected slot; the new combined state.
  int CycleAvailability(int index, int current);

  // The shared properties of one global type back to the game data's.
  void ResetSharedProperties(int index);
  void ResetTypes(const std::vector<int>& indices);
  void ResetSelectedPlayers();
  void ResetAllPlayers();
  // After OK: a researched research has run its maximum count.
  void NormaliseResearched();

 private:
  void CopyPerPlayerValues(int slot, int index);
  void SetAvailabilityOf(int slot, int index, DWORD state);

  int m_iRaceCount = 0;
  const CRaceTable* m_pRaces = nullptr;
  STechTreeSlot m_aSlots[kTechTreeSlotCount];
  int m_iTypeCount = 0;
  SEntityType* m_pGlobalTypes = nullptr;
  SWeaponOverrideEnv m_WeaponEnv;
  SPlayerRecord* m_apActive[kTechTreeSlotCount] = {};
  int m_iActiveCount = 0;
};

// The shared properties of every global type (name, "Force load dynamic",
// requirements, weapons) as they stand: what the sheet's Cancel and the
// player properties action's undo step give back.
class CTechTreeSharedSettings {
 public:
  // types: the global table of count records (index 0 included).
  static CTechTreeSharedSettings Take(const SEntityType* types, int count);
  void Restore(SEntityType* types, int count) const;
  bool IsEmpty() const { return m_Types.empty(); }
  // Same names, flags, requirement lists and weapon records.
  bool operator==(const CTechTreeSharedSettings& other) const;

 private:
  struct SShared {
    CXxxString strName;
    BYTE bForceLoadDynamic = 0;
    bool bHasRequirements = false;
    DWORD dwRequirementFlags = 0;
    std::vector<SEntityTypeRef> requirements;
    bool bHasWeapons = false;
    std::vector<SWeaponOverride> weapons;
  };
  std::vector<SShared> m_Types;
};

// What the record's editors can change, taken before the sheet opens: the
// per-player values and availability of every type in all 14 slots (the
// experience counter included), and the shared properties of every global
// type. Restoring it takes every edit back (Cancel, or the undo of the
// sheet's one undo step).
class CTechTreeSnapshot {
 public:
  static CTechTreeSnapshot Take(const CTechTreeData& data);
  void Restore(CTechTreeData& data) const;
  bool IsEmpty() const { return m_Shared.IsEmpty(); }

 private:
  struct SPerPlayer {
    float afHp[4] = {};  // Hp, MaxHp, Mana, MaxMana
    float fArmour = 0;
    float afCost[3] = {};
    float fBuildTime = 0;
    float afModifier[3] = {};
    DWORD dwRunWord = 0;
    LONG aiResearch[2] = {};  // maximum count, count
    float fExperience = 0;
    DWORD dwState = 0;
  };
  int m_iTypeCount = 0;
  std::vector<SPerPlayer> m_Values;  // slot x type
  CTechTreeSharedSettings m_Shared;
};

// Value helpers of the per-player rows (shared with the property list).
float ReadBuildTimeModifier(const SEntityType& type);
void WriteBuildTimeModifier(SEntityType& type, float value);
