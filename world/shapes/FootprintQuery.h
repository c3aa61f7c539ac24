// What the simulation asks of a placed footprint: its cell nearest to a point,
// the disc rule of the large squares, cell distances between placed
// footprints, overlap tests, fitting into the play area and the surface under
// a position.
#pragma once

#include "world/shapes/GridShape.h"

// The placed form of CGridShape::NearestCell; with no shape the result is the
// target itself.
CellPos GridShapeNearestCell(CellPos* out, const CellPos& placement, const CellPos& target, CGridShape* shape,
                             BYTE* inside);
// Bit 0 of the flags: large squares of A are not treated as discs.
float GridShapeCellDistance(const CellPos& placementA, CGridShape* shapeA, const CellPos& placementB,
                            CGridShape* shapeB, DWORD flags);
float CellToShapeDistance(const CellPos& cell, const CellPos& placement, CGridShape* shape);
CellPos MirrorNearestCell(CellPos* out, const CellPos& placement, const CellPos& target, CGridShape* shape);
// A null shape stands for the single cell.
float ShapeGapDistance(const CellPos& placementA, CGridShape* shapeA, const CellPos& placementB,
                       CGridShape* shapeB, BYTE* overlap);
int ShapesShareCellCount(const CellPos& placementA, CGridShape* shapeA, const CellPos& placementB,
                         CGridShape* shapeB);
inline bool ShapesShareCell(const CellPos& placementA, CGridShape* shapeA, const CellPos& placementB,
                            CGridShape* shapeB) {
  return ShapesShareCellCount(placementA, shapeA, placementB, shapeB) != 0;
}
// Positions in float cell units; only squares and boxes take part.
bool ShapesOverlap(const Vec3& positionA, const CGridShape* shapeA, const Vec3& positionB,
                   const CGridShape* shapeB);

// The map entity is live and the cell lies on its map grid.
bool MapPosIsOnGrid(const MapPos& pos);
bool MapPosShapeFitsInPlayArea(const MapPos& pos, const CGridShape* shape);
bool MapPosEntityBaseFits(const MapPos& pos, const SEntity* entity);

// The ground or the highest walkable structure under a position.
MapPos SurfaceMapPos(MapPos* out, SWorld* world, const Vec3& position);

// The target minus the corner of the shape that lies farthest toward it.
CellPos ShapeCornerToward(CellPos* out, const CellPos& placement, const CGridShape* shape, const CellPos& target);
