// What the expansion of a computer player asks of its other parts and of
// the game: its spots, distances, placement, the entities around a place,
// its bases, the figures its decisions compare and the orders it gives.
// The game's answers are installed by default; a test installs its own
// table. An unset entry answers none, false or 0 (and orders nothing).
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
class CAIP;
class CAIP_Army;
struct SAIEntity;
struct SEntity;
struct SEntityType;

// One expansion spot as the site search walks it: its place, its resource
// source (null when the source is gone) and whether a base of the player
// exploits it.
struct SAIExpansionSpot {
  MapPos mpPos;
  SEntity* pResource = nullptr;
  MapPos mpResource;
  bool bExploited = false;
};

// One element of the base list's chain as the safety test reads it.
struct SAISafetyElement {
  CellPos cell{};
  bool bValid = false;
  bool bHostile = false;
};

// The strategy figures the expansion reads; bHas is false without a
// current strategy.
struct SAIExpansionStrategy {
  bool bHas = false;
  bool bExpansionAllowed = true;
  LONG lEarliestExpansion = 0;
  bool bExpansionSite = true;
};

// The battle comparison of the player's military part: the power ratio,
// the own strength and the two enemy figures.
struct SAIBattleFigures {
  float fRatio = 0.0f;
  float fOwnStrength = 0.0f;
  float fEnemy1 = 0.0f;
  float fEnemy2 = 0.0f;
};

struct SAIExpansionWorld {
  // ---- The site search.
  void (*pfnSpots)(CAIPlayer& player, const SEntityType* type, std::vector<SAIExpansionSpot>& out) = nullptr;
  // The map distance between two places and whether the second is reached
  // over land from the first.
  float (*pfnMapDistance)(CAIPlayer& player, const MapPos& from, const MapPos& to, bool* overLand) = nullptr;
  // The building placement test of the type at the place for the player
  // (reduced: the test with flags 11 that only asks whether it fits).
  bool (*pfnCanPlace)(CAIPlayer& player, const SEntityType* type, const MapPos& pos, bool reduced) = nullptr;
  // Every entity within radius cells of the place (the area query).
  void (*pfnForEachNear)(const MapPos& pos, float radius, void (*visit)(SEntity*, void*), void* context) = nullptr;
  // The entity takes deliveries of the resource kind (99: of any kind).
  bool (*pfnIsAcceptorOf)(const SEntity* entity, LONG kind) = nullptr;
  bool (*pfnIsRemoved)(const SEntity* entity) = nullptr;
  BYTE (*pfnRelation)(int from, int to) = nullptr;
  DWORD (*pfnLandAt)(CAIPlayer& player, const MapPos& pos) = nullptr;
  DWORD (*pfnLandClass)(CAIPlayer& player, DWORD land) = nullptr;
  void (*pfnSafetyElements)(CAIPlayer& player, std::vector<SAISafetyElement>& out) = nullptr;
  // The own base nearest the place (straight, or by ground), the largest
  // base; false when there is none.
  bool (*pfnNearestBase)(CAIPlayer& player, const MapPos& pos, bool straight, MapPos* base) = nullptr;
  bool (*pfnLargestBase)(CAIPlayer& player, MapPos* base) = nullptr;
  // The average cell of the living elements of the element list.
  CellPos (*pfnElementCentre)(CAIPlayer& player) = nullptr;
  bool (*pfnCanReachOtherLands)(CAIPlayer& player) = nullptr;

  // ---- The decision.
  DWORD (*pfnAcceptorCount)(CAIPlayer& player) = nullptr;
  DWORD (*pfnBuildPenaltyUntil)(CAIPlayer& player) = nullptr;
  void (*pfnPushBuildPenalty)(CAIPlayer& player, DWORD until) = nullptr;
  bool (*pfnHasUnexploitedSpot)(CAIPlayer& player) = nullptr;
  bool (*pfnIsPreparing)(CAIPlayer& player, const SEntityType* type) = nullptr;
  float (*pfnBasePower)(CAIPlayer& player) = nullptr;
  SAIBattleFigures (*pfnCompareArmies)(CAIPlayer& player) = nullptr;
  // The power ratio of own to enemy within the radius of the place.
  float (*pfnPowerRatioAt)(CAIPlayer& player, const MapPos& pos, float radius) = nullptr;
  float (*pfnStock)(CAIPlayer& player, int kind) = nullptr;
  DWORD (*pfnIdleHarvesters)(CAIPlayer& player) = nullptr;
  SAIExpansionStrategy (*pfnStrategy)(CAIPlayer& player) = nullptr;
  // The sum of the owned headquarters of the race.
  DWORD (*pfnHeadquarters)(CAIPlayer& player) = nullptr;

  // ---- Workers, orders and production.
  // Up to count builders for the type near the site, nearest first.
  void (*pfnPickBuilders)(CAIPlayer& player, const SEntityType* type, const MapPos& site, DWORD count,
                          std::vector<SAIEntity*>& out) = nullptr;
  // The element list's build order of the type with option 6 for the base
  // (null: none); whether it was placed.
  bool (*pfnOrderBuilding)(CAIPlayer& player, const SEntityType* type, CAIP* base) = nullptr;
  WORD (*pfnCountOwned)(CAIPlayer& player, const SEntityType* type) = nullptr;
  // The race record's entry of the race (null when empty).
  const SEntityType* (*pfnRaceEntry)(CAIPlayer& player, int race, int entry) = nullptr;
};

// The power ratio at a place with no enemy power there.
inline constexpr float kAINoEnemyRatio = 99.0f;

// The game's answers (what a null installs).
const SAIExpansionWorld& AIGameExpansionWorld();
void AISetExpansionWorld(const SAIExpansionWorld* world);
const SAIExpansionWorld& AIGetExpansionWorld();

// The race's main building of an expansion (its expansion type): the type
// the race's spot table is computed for.
const SEntityType* AIExpansionMainBuilding(CAIPlayer& player, bool second);
