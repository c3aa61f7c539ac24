// What the base list's building placement asks of the game world, as a
// table of answers (the game's own by default, a test's when set): whether
// a type may stand at a position, the entities around a footprint, the
// passability of the cells around it, the flagged cells under it, the area
// searches that hand out candidate positions, the sides of a member's
// foundation, and the per-type admission and exclusion marks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
struct SEntity;
struct SAIEntity;
struct SEntityType;

// An area search's parameters after its centre.
inline constexpr LONG kAIPlaceMargin = 15;
inline constexpr float kAIPlaceSearchRadius = 80.0f;
inline constexpr LONG kAIPlaceSearchLimit = 5000;
inline constexpr int kAIPlaceMaxSearches = 6;
// The site tests.
inline constexpr float kAIPlaceSpacing = 6.0f;
inline constexpr float kAIPlaceEyeTowerSpacing = 8.0f;
inline constexpr float kAISiteResourceKind1Reach = 2.1f;
inline constexpr float kAISiteResourceKind03Reach = 4.1f;
inline constexpr float kAISiteRingReach = 2.9f;
// The entities around a site: those whose footprint lies within this of
// the site's footprint, met by a query of that many cells more.
inline constexpr float kAISiteAroundReach = 5.0f;
inline constexpr LONG kAISiteAroundQuery = 12;
// The front-structure place of the Human and Horde tables.
inline constexpr int kAIFrontStructureEntry = 40;
// Scratch room of a base's side search.
inline constexpr int kAIPlaceSideCandidates = 25;

struct SAIBaseFacts {
  // The type may be placed at the position for the player (placement test
  // mode 1).
  bool (*pfnCanPlace)(const SEntityType* type, const MapPos& pos, BYTE slot) = nullptr;
  // Every entity around the type's footprint at the position, with its
  // distance from the footprint. The reach, when given, tells first how
  // near an entity must be to matter to the visitor (negative: not at all);
  // only an entity within it and within the around reach is measured to
  // the end and visited.
  // A reach key other than 0 says that, within the living placement
  // search, the reach answers every entity alike at every call with this
  // key (whatever context it is given); the search may then keep what the
  // reach answered.
  void (*pfnForEachAround)(const SEntityType* type, const MapPos& pos, float (*reach)(const SEntity* entity, void* context),
                           void (*visit)(SEntity* entity, float distance, void* context), void* context,
                           std::uint64_t reachKey) = nullptr;
  // Every cell within reach of the footprint, except those overlapping an
  // excluded site, passes the passability check.
  bool (*pfnRingPassable)(const SEntityType* type, const MapPos& pos, float reach,
                          const std::vector<MapPos>* excluded) = nullptr;
  // A flagged cell lies under the type's footprint at the position.
  bool (*pfnTouchesFlagged)(const SEntityType* type, const MapPos& pos) = nullptr;
  // The grid distance of the type's footprint at the position from an
  // entity's footprint.
  float (*pfnFootprintDistance)(const SEntityType* type, const MapPos& pos, const SEntity* entity) = nullptr;
  // An area search opened at the centre (with the base's main building or
  // none) for the player with the margin; its candidates one by one; its
  // release. Open answers null when no search is free.
  void* (*pfnSearchOpen)(const MapPos& centre, SEntity* building, CAIPlayer* player, LONG margin) = nullptr;
  bool (*pfnSearchNext)(void* search, MapPos* out) = nullptr;
  void (*pfnSearchRelease)(void* search) = nullptr;
  // The place on side 0 to 3 of the member's foundation for the type.
  bool (*pfnMemberSide)(const SEntity* member, const SEntityType* type, int side, MapPos* out) = nullptr;
  // The foundation kind of a type's square base.
  LONG (*pfnFoundationKind)(const SEntityType* type) = nullptr;
  // The per-type admission and exclusion marks of the player.
  bool (*pfnIsAdmitted)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  bool (*pfnIsExcluded)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  // The building group (0 to 3) of a building's type; -1 for none.
  int (*pfnBuildingGroup)(const SEntity* building) = nullptr;
  // The position query of a base's points, at the centre entity for the
  // player; its candidates through pfnSearchNext, given back through
  // pfnSearchRelease.
  void* (*pfnPointSearchOpen)(SEntity* centre, CAIPlayer* player) = nullptr;
  // The distance from the cell centre of the position to the nearest
  // resource source with an amount above 0, and to the nearest entity
  // without movement data, within the cells; 6 when there is none.
  float (*pfnNearestResource)(const MapPos& pos, LONG cells) = nullptr;
  float (*pfnNearestImmobile)(const MapPos& pos, LONG cells) = nullptr;
  // A path-finder query of the player from the entity (or, without one,
  // from the position) out to the range in the search mode: every entity
  // it reaches, with the search's current value; the visit answers true to
  // end the search.
  void (*pfnReachQuery)(const MapPos& from, SEntity* fromEntity, CAIPlayer* player, float range, BYTE mode,
                        bool (*visit)(SEntity* entity, float value, void* context), void* context) = nullptr;
  // The power of component 0 to 3 of the unit's army element (both
  // sides); 0 without one.
  float (*pfnUnitPower)(const SAIEntity* unit, int kind) = nullptr;
  // All four at once (the reach lists' form; each kind as pfnUnitPower's
  // when null).
  void (*pfnUnitPowers)(const SAIEntity* unit, float* out) = nullptr;
  // The path's nodes from the position to the target (aimed at the
  // entity); false without a path.
  bool (*pfnPathNodes)(const MapPos& from, const MapPos& to, SEntity* target, CAIPlayer* player,
                       std::vector<MapPos>* nodes) = nullptr;
  // The distance of the unit's army element from the position.
  float (*pfnUnitDistance)(const SAIEntity* unit, const MapPos& pos) = nullptr;
};

// A front point lies beyond this of the base's main building.
inline constexpr float kAIFrontPointReach = 5.0f;
// The reach lists' query.
inline constexpr float kAIReachRadius = 60.0f;
inline constexpr int kAIReachKinds = 4;
// The known-base search: mode 2 below this radius, else 3.
inline constexpr float kAIKnownBaseNearMode = 25.0f;

// The position query of the points and its scores.
inline constexpr LONG kAIPointSearchMargin = 15;
inline constexpr float kAIPointSearchRadius = 20.0f;
inline constexpr LONG kAIPointNearCells = 5;
inline constexpr float kAIPointNothingNear = 6.0f;
inline constexpr float kAIPointMove = 5.0f;
inline constexpr float kAIPointMoveNearEnemy = 10.0f;
inline constexpr float kAIPointEnemyNear = 20.0f;

// The table in use (the game's own unless a test set another); null puts
// the game's back.
const SAIBaseFacts& AIGetBaseFacts();
void AISetBaseFacts(const SAIBaseFacts* facts);
// The game's own table (for a table that changes some of its answers).
const SAIBaseFacts& AIGetGameBaseFacts();
