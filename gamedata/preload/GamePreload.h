// What a game's resource preload reads of the starting game: its scenario
// (season, maps, listed entity types and sound descriptors, used terrains),
// its players' races, the entity-type usage table and where the loads go.
#pragma once

#include <vector>

#include "gamedata/preload/PreloadServices.h"
#include "platform/win32/Win32Types.h"

class CCommandButtonRegistry;
class CSoundDescTable;

// The three race identifiers (an entity type's dwRaceUniqueId), races 0 to 2.
inline constexpr DWORD kPreloadRaceIds[3] = {213420753u, 213420754u, 213420755u};
// The fixed sound descriptors every game loads.
inline constexpr DWORD kPreloadFixedSoundIds[4] = {75882201u, 6612110u, 6612115u, 75884282u};
// The terrains every map loads.
inline constexpr DWORD kPreloadAlwaysTerrainIds[5] = {40560009u, 40560063u, 315280006u, 315280031u, 192580011u};
// The race-dependent sound identifiers, slot by slot for races 0, 1 and 2,
// and the order in which the slots are registered.
inline constexpr int kPreloadRaceSoundSlots = 14;
extern const DWORD g_adwPreloadRaceSounds[kPreloadRaceSoundSlots][3];
extern const int g_aiPreloadRaceSoundOrder[kPreloadRaceSoundSlots];
// dwFlags2 bit of a type whose resources the running preload registered.
inline constexpr DWORD kEntityTypePreloaded = 0x2000;
// A usage level above this: the type is not expected in the game.
inline constexpr int kPreloadUnexpectedLevel = 11;

// The game's entity-type usage table, per type index.
class IPreloadUsage {
 public:
  virtual ~IPreloadUsage() = default;
  virtual bool IsAvailable(int iTypeIndex) const = 0;
  virtual bool IsNeeded(int iTypeIndex) const = 0;
  virtual int GetLevel(int iTypeIndex) const = 0;
  // Whether a start entity of the scenario belongs to race 0, 1 or 2.
  virtual bool HasStartRace(int iRace) const = 0;
  // The preload is done with the needed marks.
  virtual void ReleaseNeeded() {}
};

struct SPreloadGame {
  IPreloadServices* pServices = nullptr;
  IPreloadProgress* pProgress = nullptr;
  IPreloadUsage* pUsage = nullptr;
  // The sound descriptors of the running scenario; null: the preload
  // registers no sounds.
  CSoundDescTable* pSounds = nullptr;
  // The registry whose button images load; null: the one of the game
  // data's entity-type table.
  const CCommandButtonRegistry* pCommandButtons = nullptr;

  DWORD dwSeasonId = 0;
  // The running game's kind (0: races are not marked) and whether it is a
  // tutorial.
  int iGameKind = 0;
  bool bTutorial = false;
  // The local player's race (0, 1 or 2; another value writes no race
  // sounds) and whether a player of each race takes part.
  int iLocalRace = 0;
  bool abRaceInPlay[3] = {false, false, false};

  // The scenario's lists: entity types and sound descriptors by unique id,
  // and the terrain ids its maps use (the preload appends to it).
  std::vector<DWORD> entityTypeIds;
  std::vector<DWORD> soundIds;
  std::vector<DWORD>* pUsedTerrainIds = nullptr;
  // The scenario's maps, in chain order, and each one's own step after the
  // load (null: none).
  int iMapCount = 0;
  void (*pfnMapLoaded)(void* pContext, int iMap) = nullptr;
  void* pMapContext = nullptr;

  // The game's 14 race-dependent sound identifiers (announcements and
  // music), in slot order; a null slot is passed over.
  DWORD* apRaceSoundSlots[kPreloadRaceSoundSlots] = {};
};

// The race of a race identifier: 1 or 2 for races 1 and 2, else 0.
int PreloadRaceOfId(DWORD dwRaceUniqueId);
