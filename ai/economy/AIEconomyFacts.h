// What the computer player's economy reads of the world: a resource's kind,
// amount and gathering figures, a worker's harvest data, the player's
// harvest factors, footprint distances, land numbers and the entities
// around a depot. The answers come from the game's attribute controllers;
// a test may install its own. None of them allocates.
#pragma once

#include "platform/win32/Win32Types.h"

struct MapPos;
struct SEntity;
struct SEntityType;

// The resource kinds and the any-kind value of every economy query.
inline constexpr int kAIResourceKinds = 4;
inline constexpr int kAIAnyKind = 99;
// The two gathering groups: group 0 is kind 1, group 1 kinds 0 and 3 (kind
// 2 belongs to neither).
inline constexpr int kAIGatherGroups = 2;
// Whether the kind belongs to the group; -1 for a kind in no group.
bool AIKindInGroup(LONG kind, int group);
int AIGroupOfKind(LONG kind);

struct SAIEconomyFacts {
  // ---- A resource (its gathering data).
  // The resource kind; -1 for an entity that holds none.
  LONG (*pfnResourceKind)(const SEntity* entity) = nullptr;
  float (*pfnResourceAmount)(const SEntity* entity) = nullptr;
  bool (*pfnHasGatherData)(const SEntity* entity) = nullptr;
  // The gathering places and the most gatherers the resource takes.
  LONG (*pfnGatherPlaces)(const SEntity* entity) = nullptr;
  float (*pfnMaxGatherers)(const SEntity* entity) = nullptr;
  // The workload its gatherers put on it now (the base of its fill).
  float (*pfnBaseHarvestValue)(const SEntity* entity) = nullptr;
  // The gathering data's busy byte (a resource being worked).
  bool (*pfnGatherBusy)(const SEntity* entity) = nullptr;
  // Workers go inside it to gather.
  bool (*pfnIsGarrisonHost)(const SEntity* entity) = nullptr;
  // ---- A worker (its harvest data).
  bool (*pfnHasHarvestData)(const SEntity* entity) = nullptr;
  bool (*pfnCanHarvestKind)(const SEntity* entity, LONG kind) = nullptr;
  // The kind it harvests now; -1 when it harvests nothing.
  LONG (*pfnHarvestingKind)(const SEntity* entity) = nullptr;
  // The phase of its trip: 0 on the way to the resource or at it, 1
  // carrying home; -1 when it harvests nothing.
  int (*pfnHarvestPhase)(const SEntity* entity) = nullptr;
  float (*pfnCarryCapacity)(const SEntity* entity, LONG kind) = nullptr;
  // The per-kind harvest value (work time) and the harvest amount.
  float (*pfnHarvestWorkTime)(const SEntity* entity, LONG kind) = nullptr;
  float (*pfnHarvestAmount)(const SEntity* entity) = nullptr;
  // The depot the harvest controller picks for the worker; null.
  SEntity* (*pfnHarvestHome)(const SEntity* entity) = nullptr;
  bool (*pfnIsInsideBuilding)(const SEntity* entity) = nullptr;
  // ---- The player and the map.
  // The player's two harvest factors (the same for every kind here).
  void (*pfnHarvestFactors)(BYTE slot, LONG kind, float* first, float* second) = nullptr;
  float (*pfnFootprintDistance)(const SEntity* a, const SEntity* b) = nullptr;
  LONG (*pfnLandId)(const SEntity* entity) = nullptr;
  // The land of a map position (one land until the land map comes).
  LONG (*pfnLandAt)(const MapPos& pos) = nullptr;
  // Calls visit for every entity within radius cells of the centre, each
  // once, in the area query's order.
  void (*pfnForEachNear)(const SEntity* centre, LONG radius, void (*visit)(SEntity* entity, void* context),
                         void* context) = nullptr;
  // ---- Buildings and the player's means.
  // The construction progress (0 to 100); -1 without construction data.
  float (*pfnConstructionProgress)(const SEntity* entity) = nullptr;
  bool (*pfnIsBuilt)(const SEntity* entity) = nullptr;
  // The game server's placement test of the type at the position for the
  // player.
  bool (*pfnCanPlace)(const SEntityType* type, const MapPos& pos, BYTE slot) = nullptr;
  // The player can pay the type's build price (its production price when
  // production) now.
  bool (*pfnCanAfford)(BYTE slot, const SEntityType* type, bool production) = nullptr;
  bool (*pfnHasHeadroom)(BYTE slot, const SEntityType* type) = nullptr;
  float (*pfnStock)(BYTE slot, int kind) = nullptr;
  // ---- A producer (its production data).
  bool (*pfnHasProduceData)(const SEntity* producer) = nullptr;
  // The free places of its queue and the productions queued or running.
  LONG (*pfnFreeProducePlaces)(const SEntity* producer) = nullptr;
  LONG (*pfnQueuedProductions)(const SEntity* producer) = nullptr;
  // The remaining time of its queue over its places (ms).
  float (*pfnQueueRemaining)(const SEntity* producer) = nullptr;
  // The production controller's test with its three switches: production
  // data, a finished building, the type among its products and its
  // condition; unless switched off the price, the headroom and an idle
  // building.
  bool (*pfnCanProduceType)(SEntity* producer, const SEntityType* type, bool allowBusy, bool ignoreCost,
                            bool ignoreHeadroom) = nullptr;
  bool (*pfnIsProducingType)(const SEntity* producer, const SEntityType* type) = nullptr;
  // Its current rally point; false when it has none.
  bool (*pfnRallyPoint)(const SEntity* producer, MapPos* out) = nullptr;
};
// The game's answers (what a null installs).
const SAIEconomyFacts& AIGameEconomyFacts();
void AISetEconomyFacts(const SAIEconomyFacts* facts);
// The answers installed (read on every question: kept inline).
extern const SAIEconomyFacts* g_pAIEconomyFacts;
inline const SAIEconomyFacts& AIGetEconomyFacts() { return *g_pAIEconomyFacts; }
