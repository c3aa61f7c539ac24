// Walks over the cells around a placed footprint, nearest first, in the order
// of the shape's range vector; coarse variants walk a grid coarser by a scale.
#pragma once

#include "world/math/WorldIds.h"

class CGridShape;
struct RangeCell;

class CShapeIterator {
 public:
  const RangeCell* pCursor = nullptr;
  SHORT sOriginX = 0;
  SHORT sOriginY = 0;
  SHORT sLevel = 0;
  SWorld* pWorld = nullptr;
  LONG iClipX0 = 0;
  LONG iClipY0 = 0;
  LONG iClipX1 = 0;
  LONG iClipY1 = 0;
  CGridShape* pShape = nullptr;
  BYTE ucRange = 0;
  BYTE ucScale = 1;
  LONG iIndex = 0;
  LONG iEnd = 0;
  CellPos spCoarse;
  bool bWithinCoarse = false;
  LONG iFineI = 0;
  LONG iFineJ = 0;
  float fDistance = 0.0f;

  // clip: x0, y0, x1, y1 or null for the world's (0, 0, width, height).
  void Init(SWorld* world, SHORT x, SHORT y, SHORT level, CGridShape* shape, int range, const LONG* clip);
  void InitAtMapPos(const MapPos& pos, int range, CGridShape* shape);
  void SkipToRange(int range);
  bool Next(CellPos* out);
  void InitScaledOnWorld(const MapPos& pos, int range, int shapeNumber, int scale);
  void InitScaledOnGrid(const MapPos& pos, int range, int shapeNumber, int scale);
  bool NextScaled(CellPos* out);
  bool NextFine(CellPos* out);

  // The coarse start around a cell: the clip rectangle is (x0, y0, x1 / scale,
  // y1 / scale), the origin the cell divided by the scale.
  void InitScaledAt(SWorld* world, const CellPos& cell, int range, int shapeNumber, int scale, const LONG* rect);
};

// The cells around a footprint as map positions, the footprint's own cells
// left out, each shifted so that a second footprint placed there lies away
// from the first.
class CMapPosShapeIterator : public CShapeIterator {
 public:
  MapPos mpStart;
  CGridShape* pFootprint = nullptr;
  CGridShape* pSecond = nullptr;
  CellPos spCentre;

  void Init(CGridShape* footprint, CGridShape* second, const MapPos& pos, int range);
  bool Next(MapPos* out);
};

struct SEntityType;
// Whether a cell of the type's footprint (or the single cell) placed at the
// position's map cell carries spreading overlay on the world's base map grid.
bool ShapeTouchesFlaggedCell(const SEntityType* type, const MapPos& pos, bool useTypeShape);
