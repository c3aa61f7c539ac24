/*
 * Walks a shape's stored list of cell offsets around an origin and drops the cells outside a clip
 * rectangle. An Init variant sets origin, clip and the number of entries to read; the Next
 * variants then advance one shared cursor and index, so a walk runs once and needs another Init to
 * start over. The scaled variants walk a coarser grid and multiply the result back. The map
 * position variant skips the footprint's own cells and can shift each result for a second
 * footprint.
 */
#include "world/shapes/ShapeIterator.h"

#include <algorithm>

#include "world/entities/EntityQuery.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/RangeVector.h"

void CShapeIterator::Init(SWorld* world, SHORT x, SHORT y, SHORT level, CGridShape* shape, int range,
                          const LONG* clip) {
  // A negative range becomes 0, which keeps the index into aiCount below from going under the
  // array.
  range = std::min(std::max(range, 0), kMaxShapeRange);
  pWorld = world;
  sOriginX = x;
  sOriginY = y;
  sLevel = level;
  pShape = shape;
  ucRange = static_cast<BYTE>(range);
  iIndex = 0;
  iEnd = 0;
  pCursor = nullptr;
  if (clip) {
    iClipX0 = clip[0];
    iClipY0 = clip[1];
    iClipX1 = clip[2];
    iClipY1 = clip[3];
  } else {
    LONG width = 0;
    LONG height = 0;
    IEntityGridAccess* access = GetEntityGridAccess();
    if (access && world) access->GetWorldSize(world, &width, &height);
    iClipX0 = iClipY0 = 0;
    iClipX1 = width;
    iClipY1 = height;
  }
  const RangeVector* rv = shape ? shape->pRangeVector : nullptr;
  // Without a shape or range vector iEnd stays 0, so Next returns false at once and the null
  // cursor is not read.
  if (!rv) return;
  pCursor = rv->pRangeCells;
  // aiCount[r] is the number of leading entries within range r. A range of 5 on a vector that ends
  // at iRange 3 reads aiCount[3].
  iEnd = rv->aiCount[std::min(range, static_cast<int>(rv->iRange))];
}

void CShapeIterator::InitAtMapPos(const MapPos& pos, int range, CGridShape* shape) {
  // If the grid lookup fails the clip stays empty, and the walk then yields no cell; it does not
  // fall back to the world's size as a null clip would.
  LONG clip[4] = {0, 0, 0, 0};
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  CMapGrid* grid = pos.GetMapGrid();
  if (access && grid && access->GetMapGridInfo(grid, &info)) {
    clip[2] = info.width;
    clip[3] = info.height;
  }
  Init(pos.GetWorld(), pos.sp.x, pos.sp.y, pos.sp.level, shape, range, clip);
}

// Moves forward only: a range whose cells were already passed leaves the cursor alone, and the
// skip stops at iEnd.
void CShapeIterator::SkipToRange(int range) {
  const RangeVector* rv = pShape ? pShape->pRangeVector : nullptr;
  if (!rv || range < 0) return;
  const LONG skip = std::min(rv->aiCount[std::min(range, static_cast<int>(rv->iRange))], iEnd);
  if (skip <= iIndex) return;
  pCursor += skip - iIndex;
  iIndex = skip;
}

bool CShapeIterator::Next(CellPos* out) {
  while (iIndex < iEnd) {
    const RangeCell& cell = *pCursor;
    out->x = static_cast<SHORT>(sOriginX + cell.dx);
    out->y = static_cast<SHORT>(sOriginY + cell.dy);
    out->level = sLevel;
    fDistance = cell.fDistance;
    ++pCursor;
    ++iIndex;
    // The upper bounds are exclusive. A clipped cell has already been written to out, so out holds
    // a usable cell only when true is returned.
    if (out->x >= iClipX0 && out->x < iClipX1 && out->y >= iClipY0 && out->y < iClipY1) return true;
  }
  return false;
}

void CShapeIterator::InitScaledAt(SWorld* world, const CellPos& cell, int range, int shapeNumber, int scale,
                                  const LONG* rect) {
  const int e = scale < 1 ? 1 : scale;
  const LONG clip[4] = {rect[0], rect[1], rect[2] / e, rect[3] / e};
  // A positive range smaller than the scale still reaches one coarse cell. With scale 4, range 3
  // gives 1, range 10 gives 2 and range 0 stays 0; cell (13, 7) starts the walk at (3, 1).
  const int coarseRange = (range > 0 && range < e) ? 1 : range / e;
  Init(world, static_cast<SHORT>(cell.x / e), static_cast<SHORT>(cell.y / e), cell.level, FindGridShape(shapeNumber),
       coarseRange, clip);
  // Init does not touch these two, so they are set here; clearing bWithinCoarse drops a block left
  // half read by an earlier walk.
  ucScale = static_cast<BYTE>(e);
  bWithinCoarse = false;
}

void CShapeIterator::InitScaledOnWorld(const MapPos& pos, int range, int shapeNumber, int scale) {
  SWorld* world = pos.GetWorld();
  SCellRect rect{0, 0, 0, 0};
  IEntityGridAccess* access = GetEntityGridAccess();
  if (access && world) access->GetWorldRect(world, &rect);
  const LONG corners[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
  CellPos cell = pos.GetCell();
  cell.level = pos.sp.level;
  InitScaledAt(world, cell, range, shapeNumber, scale, corners);
}

void CShapeIterator::InitScaledOnGrid(const MapPos& pos, int range, int shapeNumber, int scale) {
  LONG corners[4] = {0, 0, 0, 0};
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  CMapGrid* grid = pos.GetMapGrid();
  if (access && grid && access->GetMapGridInfo(grid, &info)) {
    corners[2] = info.width;
    corners[3] = info.height;
  }
  CellPos cell = pos.GetCell();
  cell.level = pos.sp.level;
  InitScaledAt(pos.GetWorld(), cell, range, shapeNumber, scale, corners);
}

bool CShapeIterator::NextScaled(CellPos* out) {
  if (!Next(out)) return false;
  out->x = static_cast<SHORT>(out->x * ucScale);
  out->y = static_cast<SHORT>(out->y * ucScale);
  return true;
}

// Expands each coarse cell into its scale by scale block, x fastest. At scale 2 a coarse result of
// (12, 4) gives (12, 4), (13, 4), (12, 5), (13, 5). fDistance stays that of the coarse cell for
// the whole block.
bool CShapeIterator::NextFine(CellPos* out) {
  if (!bWithinCoarse) {
    if (!NextScaled(&spCoarse)) return false;
    bWithinCoarse = true;
    iFineI = 0;
    iFineJ = 0;
  }
  out->x = static_cast<SHORT>(spCoarse.x + iFineI);
  out->y = static_cast<SHORT>(spCoarse.y + iFineJ);
  if (++iFineI >= ucScale) {
    iFineI = 0;
    if (++iFineJ >= ucScale) bWithinCoarse = false;
  }
  return true;
}

void CMapPosShapeIterator::Init(CGridShape* footprint, CGridShape* second, const MapPos& pos, int range) {
  // The centre is read below without a check, so shape 0 has to exist in the shape table.
  if (!footprint || !footprint->pRangeVector) footprint = FindGridShape(0);
  mpStart = pos;
  pFootprint = footprint;
  pSecond = second;
  spCentre = {static_cast<SHORT>(pos.sp.x + footprint->spCenter.x),
              static_cast<SHORT>(pos.sp.y + footprint->spCenter.y), footprint->spCenter.level};
  InitAtMapPos(pos, range, footprint);
  // Drops the entries of range 0, so the first result lies outside the footprint.
  SkipToRange(0);
}

bool CMapPosShapeIterator::Next(MapPos* out) {
  CellPos cell;
  if (!CShapeIterator::Next(&cell)) return false;
  CellPos shifted = cell;
  if (pSecond) ShapeCornerToward(&shifted, spCentre, pSecond, cell);
  *out = mpStart;
  out->sp = shifted;
  // The copy of mpStart still carries the start's float position; this brings it in line with the
  // new cell.
  out->FloatFromCell();
  return true;
}

bool ShapeTouchesFlaggedCell(const SEntityType* type, const MapPos& pos, bool useTypeShape) {
  IEntityGridAccess* access = GetEntityGridAccess();
  if (!access) return false;
  int number = 0;
  if (useTypeShape && type) {
    const int typeShape = access->GetEntityTypeShape(type);
    // A type shape missing from the table leaves number at 0, the single cell.
    if (FindGridShape(typeShape)) number = typeShape;
  }
  SWorld* world = pos.GetWorld();
  if (!world) return false;
  SEntity* baseMap = world->eidBaseMap.Resolve();
  CMapGrid* grid = baseMap ? GetWorldAccess()->GetShelterMapGrid(baseMap) : nullptr;
  if (!grid) return false;
  // One iterator serves every call: the walk never nests.
  static CShapeIterator s_Iterator;
  const CellPos half = pos.GetHalfCell();
  // Range 0 limits the walk to the shape's own cells. Init rewinds the iterator, so an earlier
  // call that returned in mid-walk leaves nothing behind.
  s_Iterator.Init(world, half.x, half.y, 0, FindGridShape(number), 0, nullptr);
  CellPos cell;
  while (s_Iterator.Next(&cell)) {
    if (access->IsFlaggedCell(grid, cell.x, cell.y)) return true;
  }
  return false;
}
