// May a building of this type stand at this place: the ground's slope, the
// eye-tower ground its player holds, the entities on its footprint, the
// player's other sites and the neighbours a building must keep away from;
// and the searches around it (the distance between two square bases, the
// nearest free place of a unit).
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CGridShape;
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
