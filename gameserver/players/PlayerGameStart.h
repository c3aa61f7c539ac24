// The start of a new game from its scenario: the players from the
// scenario's player set-up (who takes part, with which race and colour,
// the scenario's changes to their entity types and their headroom), and
// the entities the scenario places, with the start units of every race
// main building among them.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldStream.h"
#include "world/entities/NeededTypes.h"
#include "world/scenario/PlayerSetup.h"

class CEntityManager;
class CRaceTable;
class CScenario;
class CWorldStream;
struct SEntity;
struct SPlayerRecord;

// A loaded game's per-player type tables (SerializePlayerEntityTypeTables,
// then SerializePlayerTypeCounters, written in one stream): the game start
// reads the tables once the players have their tables and the scenario's
// changes to them, so that the replay of the finished researches finds
// them; the counters once the saved entities are made again (their
// re-creation counts). Null: a new game.
extern CWorldStream* g_pLoadingTypeTables;
// Whether the saved tables hold the players' finished researches after
// the tables (SerializePlayerResearchGrants); a save written before them
// does not, and its researches are made again from the state words.
extern bool g_bLoadingResearchGrants;

// The saved form of the players' type tables, as every save keeps it:
// SerializePlayerEntityTypeTables, then SerializePlayerResearchGrants, then
// SerializePlayerTypeCounters, one after the other. Tables that cannot be
// written throw CXxxException with their code.
std::vector<BYTE> WriteSavedTypeTables();

// A loaded game's saved type tables (WriteSavedTypeTables's bytes) while
// its start reads them: from construction to EndStart (or destruction) the
// start takes them through g_pLoadingTypeTables, with the finished
// researches when `bResearchGrants` (a save written before them has none).
class CSavedTypeTablesLoad {
 public:
  CSavedTypeTablesLoad(const BYTE* data, std::size_t size, bool bResearchGrants);
  ~CSavedTypeTablesLoad() { EndStart(); }
  CSavedTypeTablesLoad(const CSavedTypeTablesLoad&) = delete;
  CSavedTypeTablesLoad& operator=(const CSavedTypeTablesLoad&) = delete;

  // The start is over: nothing reads the tables any more.
  void EndStart();
  // Once the saved entities are made again: the per-type counters as they
  // stood at the save. A stream cut short throws CXxxException 0x80048005,
  // bytes after the counters 0x80048811.
  void ReadCounters();

 private:
  CWorldStream m_Stream;
};

// What a game start reads besides the scenario.
struct SScenarioGameStart {
  CScenario* pScenario = nullptr;
  // The game data's races; none: the races stay as the set-up stores them
  // and no kind of headroom has a race.
  const CRaceTable* pRaces = nullptr;
  // The game data's player colours; negative: every colour index is taken.
  int iColorCount = -1;
};

// A player's headroom at the start: in a new game the used counters are
// cleared and each kind (one per race, in race order) provides the race's
// default supported headroom; new or loaded, each kind's maximum becomes
// the race's maximum headroom. A kind without a race keeps 0.
void InitPlayerHeadroom(SPlayerRecord& record, const CRaceTable* pRaces, bool bLoaded);

// The players of a new game. When none of the slots 0 to 13 takes part yet,
// the scenario's set-up is read into the player table (options, slot types,
// forces and set-up), every slot 0 to 11 of a player's slot type (2, 3, 6
// or 7) takes part with its set-up's race (0 when none is chosen) and
// colour, and the two neutral slots 12 and 13 take part with race 0; the
// scenario's forces become the game's, and the players' relations and
// vision follow them. Slots a caller set up already are taken as they are
// (with their relations). Then each player gets its own entity types, the
// scenario's changes to them (for a loaded game then the saved tables of
// g_pLoadingTypeTables) and its headroom.
// 0, or the code of a damaged set-up block (what was read before the damage
// stays applied, and the start goes on with it). Saved tables that do not
// fit throw CXxxException with SerializePlayerEntityTypeTables's code.
DWORD StartScenarioPlayers(const SScenarioGameStart& start);

// The forces (teams) of the running game as the start read them from the
// scenario; each slot's set-up holds its position in the list.
const std::vector<CScenarioForce>& GetGameForces();
// Empties the forces down to one force of that name with the default
// settings (the player table's new game).
void ResetGameForces(const char* pszName);

// The relation of player a towards player b that a starting game gives
// them (ids 0 to 26), first rule that applies: either not taking part
// neutral; the same player ally; either the passive neutral slot 12
// neutral; either the hostile neutral slot 13 enemy; the same force ally;
// else enemy.
BYTE GetStartRelation(int a, int b);
// Every pair's start relation, and each player gives its vision to the
// players it is allied with (itself included); the neutral slots give none.
void InitStartRelations();

// The state leaves of a placed entity that hold its own resource amount
// (a float's bits) for resource kind 0, 1 and 3.
inline constexpr DWORD kScenarioResourceLeafKind0 = 40;
inline constexpr DWORD kScenarioResourceLeafKind1 = 41;
inline constexpr DWORD kScenarioResourceLeafKind3 = 42;

// A state value of a placed entity as the game takes it: a resource leaf
// of the kind of the unit's resource sets its amount (a finite amount not
// below 0; any other is passed over, as is every other leaf).
void GiveScenarioStateValue(SEntity* entity, DWORD dwLeafId, DWORD dwBits);

// The scenario's placed entities onto its maps through the manager (map
// entities, entities, their links), each race main building with its
// player's start units beside it, each unit with the resource amount its
// record holds; then the first map becomes the scenario's current one. 0
// or the stream's code.
DWORD LoadScenarioEntities(CEntityManager& manager, const SScenarioGameStart& start);

// What the needed types of a game are collected from: the scenario's
// placed-entity stream, the slots 0 to 13 that take part in the game with
// the types each has on the scenario's maps, and the types the scenario
// lists. The stream is the scenario's own (it must outlive the result).
SNeededTypesStart NeededTypesOfScenario(const CScenario& scenario);
