// What the scenario's triggers hand a campaign computer player, turned into
// the AI objects that carry it out: the army composition of a trigger's
// army record, the chains of places and patrol routes, and the tactic of a
// standing task, each allocated from the player's memory.
#pragma once

#include <vector>

#include "ai/AIPlayerHolder.h"
#include "platform/win32/Win32Types.h"

class CAIArmyComposition;
class CAIChain;
class CAIPlayer;
class CAIThink;
struct SEntityType;

// The composition kind of an army a trigger asks for.
inline constexpr DWORD kAITriggerCompositionKind = 43;
// The most entries of a trigger's composition.
inline constexpr std::size_t kAITriggerMostCompositionEntries = 4096;
// What the float weight of a defending and of a patrolling army's
// composition is raised by.
inline constexpr float kAIDefendWeightRise = 0.02f;
inline constexpr float kAIPatrolWeightRise = 0.01f;

// A base order's worker maximum as the base keeps it: the trigger's 0
// (no limit) is -1, its 999 (none) is 0, any other number stays.
LONG AITriggerWorkerMaximum(LONG given);

// The place is on the map: no negative cell, and within its map's grid
// when the grid is known (a place of no map keeps its cell as given).
bool AIIsPlaceOnMap(const SAILocationEntry& place);
// Every place the task names is on the map.
bool AITaskPlacesOnMap(const SAITaskOrder& task);

// The record's type for the player: the player's own table's record of
// the index (the common table's when the player has none); null outside
// the table.
const SEntityType* AITriggerTypeOf(int slot, LONG typeIndex);
// Whether the record is the player's own (the one its table holds).
bool AIIsPlayersOwnType(int slot, const SEntityType* type);

// A composition of kind 43 with the record's entries in order (each the
// player's type of its index with its number and ratio), the first value
// as its resource target and the second, raised by weightRise, as its
// float weight. Null, with one log line, for a record of more entries than
// the limit or an entry whose type the player's table does not hold.
CAIArmyComposition* AIBuildComposition(CAIPlayer* player, int slot, const SAIArmyComposition& record,
                                       float weightRise);
// The places of the list, appended to the chain as campaign places.
void AIBuildPlaceChain(CAIPlayer* player, const std::vector<SAILocationEntry>& list, CAIChain& chain);
// The three route lists as patrol waypoints (the wait as a float, the hold
// byte as the waypoint's wait for reinforcement), one chain per list.
void AIBuildRoutes(CAIPlayer* player, const std::vector<SAILocationEntry> lists[3], CAIChain chains[3]);

// The class name of the tactic that carries out a task of the kind for a
// player of the race (null: the kind has no tactic yet).
const char* AITaskTacticClass(BYTE kind, BYTE race);
// Makes the tactic that carries out the order (its place, composition,
// lists and values as the order holds them) and adds it to the player's
// think list; null when the kind has no tactic or the task's composition
// is refused. A head-room base of races 0 and 1 is the head-room base
// tactic at the task's place; a Daravezaz player's is its head-room tactic
// (the one it has, if any), whatever the place.
CAIThink* AICreateTaskTactic(CAIPlayer* player, int slot, const SAITaskOrder& task);
// Hands the place to the protect-group tactic as the place of its
// protected units (protector: of the units that join its army); false
// when the object is no protect-group tactic.
bool AISetTaskProtectGroup(CAIThink* tactic, const SAILocationEntry& at, bool protector);
