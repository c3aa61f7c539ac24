// What the computer player reads of an entity's activity from the game's
// attribute controllers and its queue of commands: dead or dying, a
// harvest, build or attack target, garrisoned, building or repairing, at
// harvest work, and the commands still queued for it. The answers come
// from the game's controllers; a test may install its own. None of them
// allocates.
#pragma once

#include "platform/win32/Win32Types.h"

class CAIPlayer;
struct SAIEntity;
struct SEntity;

struct SAIEntityActivity {
  bool (*pfnIsDead)(const SEntity* entity) = nullptr;
  bool (*pfnHasHarvestTarget)(const SEntity* entity) = nullptr;
  // The building the build controller works on (built or repaired); null.
  SEntity* (*pfnBuildTarget)(const SEntity* entity) = nullptr;
  // The build controller's target is a building to build (not a repair).
  bool (*pfnIsBuilding)(const SEntity* entity) = nullptr;
  bool (*pfnIsRepairing)(const SEntity* entity) = nullptr;
  bool (*pfnHasAttackTarget)(const SEntity* entity) = nullptr;
  bool (*pfnGarrisonedFlag)(const SEntity* entity) = nullptr;
  // Inside the host (any host when host is null).
  bool (*pfnIsGarrisonedIn)(const SEntity* entity, const SEntity* host) = nullptr;
  // The harvest controller reports one of its working states: at the
  // resource, harvesting, unloading at home.
  bool (*pfnIsHarvestWork)(const SEntity* entity) = nullptr;
  // A command of that type waits in the entity's queue (aimed at the
  // target entity when target is not null).
  bool (*pfnIsQueued)(const SEntity* entity, BYTE commandType, const SEntity* target) = nullptr;
};
// The game's answers (what a null installs).
const SAIEntityActivity& AIGameEntityActivity();
void AISetEntityActivity(const SAIEntityActivity* activity);
const SAIEntityActivity& AIGetEntityActivity();

// ---- The tests of the economy on a worker's record (an element's entity
// view). A record without an entity is never building, repairing,
// harvesting or free.
// Building (the given building when one is given), or a queued build order
// (aimed at the given building when one is given).
bool IsWorkerBuilding(const SAIEntity* worker, const SEntity* building);
// The build controller's repair; with a building given, only of that one.
bool IsWorkerRepairing(const SAIEntity* worker, const SEntity* building);
bool IsWorkerBusyBuilding(const SAIEntity* worker, const SEntity* building);
// False while the builder element is locked or its job kind is 2 or 6, and
// while a build order waits; otherwise true.
bool IsWorkerFreeForBuilding(const SAIEntity* worker);
bool IsWorkerHarvesting(const SAIEntity* worker);
// Whether the player can carry units to other lands: the transport check
// of the race tables, which come with their issue (false until then).
bool CanReachOtherLands(const CAIPlayer* player);

// The job kinds of a builder element that tie the worker to a building.
inline constexpr DWORD kAIJobKindBuildingA = 2;
inline constexpr DWORD kAIJobKindBuildingB = 6;
