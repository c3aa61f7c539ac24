// The entity types a scenario needs: those placed on its maps, those its
// players start with and those it lists, with every type they can produce
// or build, in turn. The game start loads what the needed types require.
#pragma once

#include <vector>

#include "gamedata/preload/GamePreload.h"
#include "platform/win32/Win32Types.h"

class CTextTable;
struct SEntityType;
struct SScenarioTextTargets;

// More placed entities of a type than this: placed often.
inline constexpr int kPlacedOftenCount = 11;

// What Collect reads of the game start.
struct SNeededTypesStart {
  // The scenario's placed-entity stream (the bytes the game start reads
  // into entities); null: nothing placed.
  const void* pScenarioStream = nullptr;
  DWORD dwScenarioSize = 0;
  // Per player slot 0 .. 13: whether the player takes part and the unique
  // ids of the units he starts with.
  bool abActive[14] = {};
  std::vector<DWORD> startUnits[14];
  // The types the scenario itself lists, by unique id.
  std::vector<DWORD> scenarioTypes;
};

class CNeededTypes {
 public:
  // Marks the types of the global table the start needs. A placed-entity
  // stream that is no chunk archive or is damaged gives its code
  // (0x80048811 for one that is no archive or holds a malformed item,
  // 0x80048001 for one cut short) and counts no placement; the marks are
  // made either way.
  DWORD Collect(const SNeededTypesStart& start);
  // Counts the entity records of the placed-entity stream per type (by the
  // unique id of its creation block; a type the table lacks counts
  // nothing); a count stops at 255.
  DWORD ReadScenarioPlacements(const void* data, DWORD size);

  bool IsNeeded(int typeIndex) const { return At(m_Marks, typeIndex) != 0; }
  bool IsAvailable(int typeIndex) const { return At(m_Third, typeIndex) != 0; }
  int GetPlacedCount(int typeIndex) const { return At(m_Placed, typeIndex); }
  bool IsPlacedOften(int typeIndex) const { return At(m_Placed, typeIndex) > kPlacedOftenCount; }
  // Class 1 or 2 of race 2, or with bit 4 of dwFlagsExtra.
  static bool IsBuildingLike(const SEntityType& type);

  // Whether a needed type belongs to each of the three races (213420753,
  // 213420754, 213420755), and whether one of the types 1266, 1267 or 1268
  // is needed.
  bool m_abRaces[3] = {false, false, false};
  bool m_bSpecialType = false;

 private:
  static BYTE At(const std::vector<BYTE>& values, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0;
  }
  void Mark(int typeIndex);

  std::vector<BYTE> m_Placed;
  std::vector<BYTE> m_Marks;
  std::vector<BYTE> m_Third;
};

// The needed types as the resource preload reads its usage table: the
// placed count is the level (above 11: placed often, not expected to need
// loading up front), the races are those of the needed types.
class CNeededTypesUsage : public IPreloadUsage {
 public:
  explicit CNeededTypesUsage(const CNeededTypes& needed) : m_Needed(needed) {}
  bool IsAvailable(int iTypeIndex) const override { return m_Needed.IsAvailable(iTypeIndex); }
  bool IsNeeded(int iTypeIndex) const override { return m_Needed.IsNeeded(iTypeIndex); }
  int GetLevel(int iTypeIndex) const override { return m_Needed.GetPlacedCount(iTypeIndex); }
  bool HasStartRace(int iRace) const override { return iRace >= 0 && iRace < 3 && m_Needed.m_abRaces[iRace]; }

 private:
  const CNeededTypes& m_Needed;
};

// The game whose resources PreloadNeededTypes loads (null: none); the game
// start sets it before LoadNeededStuff.
void SetNeededTypesPreload(SPreloadGame* pGame);
// A pfnLoadResources hook: the game data's preload of the set game over
// the global entity-type table with the needed types as its usage table;
// XXX_OK when no game is set.
DWORD PreloadNeededTypes(const CNeededTypes& needed);

// What the game start hands LoadNeededStuff.
struct SNeededStuffStart {
  SNeededTypesStart types;
  // The scenario's text table and where its texts go; null: none read.
  const CTextTable* pScenarioTexts = nullptr;
  SScenarioTextTargets* pTextTargets = nullptr;
  // Loads what the needed types require (models, textures, sounds) and
  // answers a result code (a failure has the top bit set); null: nothing
  // to load.
  DWORD (*pfnLoadResources)(const CNeededTypes& needed) = nullptr;
  // The loading log, one line a call; null: not logged.
  void (*pfnLog)(const char* line) = nullptr;
};

// The entity data of the game start.
class CEntityCollection {
 public:
  // In order: the item registry is emptied; the needed types are collected
  // and the scenario's texts read; "     ec loadNeededStuff()" is logged and
  // the needed types' resources loaded. When that succeeds: the loaded
  // flag is set, "     ec update editor entities after wo load" logged,
  // the item types registered again in type order, "     ec init player
  // types" logged and the players' type tables made. Answers the load's
  // failure code, else XXX_OK; the collection's code is not an error of the start (a damaged
  // scenario stream counts no placement).
  DWORD LoadNeededStuff(const SNeededStuffStart& start);

  const CNeededTypes& GetNeededTypes() const { return m_Needed; }
  bool IsLoaded() const { return m_bLoaded; }

 private:
  CNeededTypes m_Needed;
  bool m_bLoaded = false;
};
