// May a building of this type stand at this place: the ground's slope, the
// eye-tower ground its player holds, the entities on its footprint, the
// player's other sites and the neighbours a building must keep away from;
// and the searches around it (the distance between two square bases, the
// nearest free place of a unit).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CGridShape;
class CRangeCellMarks;
class CWorldAttribute;
struct SEntity;
struct SEntityType;

// Player values from this one on stand for no player: the tests of a
// player's towers and sites are left out.
inline constexpr BYTE kPlacementNoPlayer = 28;
// A ground type's building refuses map cells of this slope (degrees) or more.
inline constexpr BYTE kPlacementSlopeLimit = 36;
// Neighbours nearer than this (square-base distance) are looked at.
inline constexpr float kPlacementNeighbourReach = 5.0f;
// The square-base distance of two positions on different maps.
inline constexpr float kSquareBaseOtherMap = 999.0f;
// The type flag under which a building keeps off neighbours that gather
// resource kind 0 or 3.
inline constexpr DWORD kTypeFlagKeepOffGatherers = 0x08;
// Cells the free-place search of a unit walks out from its position.
inline constexpr int kFreePlaceSearchRadius = 10;

// True when the type may be placed at the position for the player. With own
// shapes the type's OnWorld and square-base shapes are laid, else the
// one-cell shape.
bool CanPlaceEntityType(const SEntityType* type, const MapPos& pos, BYTE player, bool ownShapes);
// While one lives, the entity gives way to the sites tested and laid down:
// standing on their footprints, it keeps none of them off (a caster whose
// spell builds at its own place). The previous one comes back at the end.
class CPlacementGivesWay {
 public:
  explicit CPlacementGivesWay(const SEntity* entity);
  ~CPlacementGivesWay();
  CPlacementGivesWay(const CPlacementGivesWay&) = delete;
  CPlacementGivesWay& operator=(const CPlacementGivesWay&) = delete;

 private:
  const SEntity* m_pPrevious;
};
// While one lives, the placement tests take the cells near a site that
// hold a neighbour which could refuse it from marks of the world's cells,
// each row's worked out once, instead of walking every chain around every
// site: for a run of tests while no entity moves, appears or changes (a
// search for a building site). The answers are those of the tests without
// it. The previous one comes back at the end.
class CPlacementSearch {
 public:
  CPlacementSearch();
  ~CPlacementSearch();
  CPlacementSearch(const CPlacementSearch&) = delete;
  CPlacementSearch& operator=(const CPlacementSearch&) = delete;

  // The marks of the cells of the world that hold an entity the test
  // takes, one set for each world, test, owner and key while the search
  // lives: the owner (a caller's own identity, or none) and the key, with
  // the test, fix the test's answers for the search. The context is the
  // test's, given at every ask: a walk of the marks that follows calls the
  // test with it. Null (the caller walks the chains itself) for the
  // first few asks of each set.
  CRangeCellMarks* Marks(CWorldAttribute* world, bool (*test)(const SEntity* entity, const void* context),
                         const void* owner, std::uint64_t key, const void* context);
  // The innermost living search, or none.
  static CPlacementSearch* Current();

 private:
  struct SKeptMarks;
  CPlacementSearch* m_pPrevious;
  std::vector<std::unique_ptr<SKeptMarks>> m_Marks;
};
// Every cell of the type's base shape at the position lies on ground that
// a finished eye tower of the player covers.
bool IsCoveredByEyeTowers(const SEntityType* type, const MapPos& pos, BYTE player, bool ownShapes);
// The half-resolution cell (hx, hy) of the map lies within the ground of
// one of the player's finished eye towers on that map.
bool IsHalfCellCoveredByEyeTowers(const EntityId& map, LONG hx, LONG hy, BYTE player);
// Half the shape distance between the two placed shapes; kSquareBaseOtherMap
// when the positions lie on different maps.
float SquareBaseDistance(const MapPos& a, CGridShape* shapeA, const MapPos& b, CGridShape* shapeB);
// The first cell of a spiral of kFreePlaceSearchRadius around the
// position (nearest first) where the footprint of the type (the entity's
// movement shape) is free for the entity; false when there is none, and
// the position is left as it was.
bool FindFreePositionNear(const SEntity* entity, WORD typeIndex, MapPos* pos);
// The same for the entity's own type.
bool FindFreePositionNear(const SEntity* entity, MapPos* pos);
