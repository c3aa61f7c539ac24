#include "world/shapes/FootprintQuery.h"

#include <algorithm>
#include <cstdlib>

#include "world/entities/EntityQuery.h"

namespace {

// Margin of the overlap tests of boxes.
constexpr float kOverlapMargin = 0.1f;
// A bound on the walk of the round nearest-cell search.
constexpr int kMaxDiscSteps = 64;

CellPos Offset(const CellPos& p, int dx, int dy) {
  return {static_cast<SHORT>(p.x + dx), static_cast<SHORT>(p.y + dy), p.level};
}

float CellGap(const CellPos& a, const CellPos& b) { return CellDistanceLookup(a.x - b.x, a.y - b.y); }

CGridShape* OrSingleCell(CGridShape* shape) { return shape ? shape : FindGridShape(0); }

void NearestOnRoundSquare(const CGridShape& shape, CellPos* out, const CellPos& t, BYTE* inside) {
  const int h = shape.ucSizeX / 2;
  const float fh = static_cast<float>(h);
  const Vec2 toTarget{t.x - fh, t.y - fh};
  const Vec3 u = Vec3::FromAngle(Vec2Angle(&toTarget));
  CellPos result{static_cast<SHORT>(h), static_cast<SHORT>(h), 0};
  float sx = fh + u.x;
  float sy = fh + u.y;
  const CellPos origin{0, 0, 0};
  for (int step = 0; step < kMaxDiscSteps; ++step) {
    const CellPos cell{static_cast<SHORT>(XxxFloatToIntDown(sx)), static_cast<SHORT>(XxxFloatToIntDown(sy)), 0};
    if (!shape.IsCellInside(origin, cell)) break;
    result = cell;
    sx += u.x;
    sy += u.y;
  }
  const float targetReach = FastSqrt(Vec2DistanceSquared(t.x, t.y, fh, fh));
  const float resultReach = FastSqrt(Vec2DistanceSquared(result.x, result.y, fh, fh));
  if (targetReach < resultReach) {
    *inside = 1;
    result = {t.x, t.y, 0};
  }
  if (result.x == t.x && result.y == t.y) *inside = 1;
  *out = result;
}

void NearestOnDiamond(const CGridShape& shape, CellPos* out, const CellPos& t, BYTE* inside) {
  const int r = shape.iNumber - 23;
  int x = t.x;
  int y = t.y;
  const bool foldX = x <= 0;
  const bool foldY = y <= 0;
  if (foldX) x = -x;
  if (foldY) y = -y;
  int rx;
  int ry;
  if (y - r > std::abs(x)) {
    rx = 0;
    ry = r;
  } else if (x - r > std::abs(y)) {
    rx = r;
    ry = 0;
  } else if (x + y < r + 1) {
    *inside = 1;
    rx = ry = 0;
  } else {
    rx = (x - y + r) >> 1;
    ry = r - rx;
  }
  if (foldX) rx = -rx;
  if (foldY) ry = -ry;
  *out = {static_cast<SHORT>(rx), static_cast<SHORT>(ry), 0};
}

void NearestOnBox(const CGridShape& shape, CellPos* out, const CellPos& t, BYTE* inside) {
  const float s = SinDeg(shape.fAngle);
  const float c = CosDeg(shape.fAngle);
  float u = t.x * s + t.y * c;
  float v = t.x * c - t.y * s;
  const float hw = shape.fWidth * 0.5f;
  const float hd = shape.fDepth * 0.5f;
  bool clamped = false;
  if (u < -hw || u > hw) {
    u = std::min(std::max(u, -hw), hw);
    clamped = true;
  }
  if (v < -hd || v > hd) {
    v = std::min(std::max(v, -hd), hd);
    clamped = true;
  }
  if (!clamped) *inside = 1;
  *out = {static_cast<SHORT>(XxxFloatToInt(u * s + v * c)), static_cast<SHORT>(XxxFloatToInt(u * c - v * s)), 0};
}

void NearestOnSpecial(const CGridShape& shape, CellPos* out, const CellPos& t) {
  CellPos best{0, 0, 0};
  float bestGap = 0.0f;
  for (int n = 0; n < shape.iNumCells; ++n) {
    const float gap = CellGap(shape.pCells[n], t);
    if (n == 0 || gap < bestGap) {
      best = shape.pCells[n];
      bestGap = gap;
    }
  }
  *out = {best.x, best.y, 0};
}

}  // namespace

bool CGridShape::IsCellInside(const CellPos& placement, const CellPos& cell) const {
  if (!IsRound()) return true;
  const float half = static_cast<float>(ucSizeX) * 0.5f;
  const float d = FastSqrt(Vec2DistanceSquared(placement.x + half, placement.y + half, cell.x + 0.5f, cell.y + 0.5f));
  return d < half;
}

bool CGridShape::IsOwnCellInside(int index) const {
  if (index < 0 || index >= iNumCells) return false;
  return IsCellInside(CellPos{0, 0, 0}, pCells[index]);
}

void CGridShape::NearestCell(CellPos* out, const CellPos& target, BYTE* inside) {
  switch (iKind) {
    case GRIDSHAPE_SQUARE:
      if (IsRound()) {
        NearestOnRoundSquare(*this, out, target, inside);
      } else {
        const int last = ucSizeX - 1;
        const int x = std::min(std::max(static_cast<int>(target.x), 0), last);
        const int y = std::min(std::max(static_cast<int>(target.y), 0), last);
        if (x == target.x && y == target.y) *inside = 1;
        *out = {static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
      }
      break;
    case GRIDSHAPE_DIAMOND:
      NearestOnDiamond(*this, out, target, inside);
      break;
    case GRIDSHAPE_BOX:
      NearestOnBox(*this, out, target, inside);
      break;
    default:
      NearestOnSpecial(*this, out, target);
      break;
  }
}

CellPos GridShapeNearestCell(CellPos* out, const CellPos& placement, const CellPos& target, CGridShape* shape,
                             BYTE* inside) {
  if (!shape) {
    *out = target;
    return *out;
  }
  const CellPos relative{static_cast<SHORT>(target.x - placement.x), static_cast<SHORT>(target.y - placement.y), 0};
  CellPos nearest;
  shape->NearestCell(&nearest, relative, inside);
  *out = Offset(placement, nearest.x, nearest.y);
  return *out;
}

float GridShapeCellDistance(const CellPos& placementA, CGridShape* shapeA, const CellPos& placementB,
                            CGridShape* shapeB, DWORD flags) {
  const CellPos centreA = Offset(placementA, shapeA->spCenter.x, shapeA->spCenter.y);
  const CellPos centreB = Offset(placementB, shapeB->spCenter.x, shapeB->spCenter.y);
  if (flags & 1) shapeA->bExact = 1;
  CellPos nearA;
  BYTE inside = 0;
  GridShapeNearestCell(&nearA, placementA, centreB, shapeA, &inside);
  if (flags & 1) shapeA->bExact = 0;
  if (inside) return 0.0f;
  CellPos nearB;
  GridShapeNearestCell(&nearB, placementB, centreA, shapeB, &inside);
  if (inside) return 0.0f;
  return CellGap(nearA, nearB);
}

float CellToShapeDistance(const CellPos& cell, const CellPos& placement, CGridShape* shape) {
  CellPos nearest;
  BYTE inside = 0;
  GridShapeNearestCell(&nearest, placement, cell, shape, &inside);
  return inside ? 0.0f : CellGap(cell, nearest);
}

CellPos MirrorNearestCell(CellPos* out, const CellPos& placement, const CellPos& target, CGridShape* shape) {
  CellPos nearest;
  BYTE inside = 0;
  GridShapeNearestCell(&nearest, placement, target, shape, &inside);
  *out = {static_cast<SHORT>(2 * placement.x - nearest.x), static_cast<SHORT>(2 * placement.y - nearest.y),
          placement.level};
  return *out;
}

namespace {

// Whether the shape placed at P reaches the probe cell: it reports the probe
// inside, or its nearest cell is the probe.
bool ProbeTouches(const CellPos& placement, CGridShape* shape, const CellPos& probe) {
  CellPos nearest;
  BYTE inside = 0;
  GridShapeNearestCell(&nearest, placement, probe, shape, &inside);
  return inside || CellGap(nearest, probe) == 0.0f;
}

}  // namespace

float ShapeGapDistance(const CellPos& placementA, CGridShape* shapeA, const CellPos& placementB,
                       CGridShape* shapeB, BYTE* overlap) {
  shapeA = OrSingleCell(shapeA);
  shapeB = OrSingleCell(shapeB);
  float best = 99999.0f;
  if (overlap) *overlap = 0;
  for (const CellPos& k : shapeA->spCorners) {
    best = std::min(best, CellToShapeDistance(Offset(placementA, k.x, k.y), placementB, shapeB));
  }
  for (const CellPos& k : shapeB->spCorners) {
    best = std::min(best, CellToShapeDistance(Offset(placementB, k.x, k.y), placementA, shapeA));
  }
  const CellPos centreA = Offset(placementA, shapeA->spCenter.x, shapeA->spCenter.y);
  const CellPos centreB = Offset(placementB, shapeB->spCenter.x, shapeB->spCenter.y);
  if (ProbeTouches(placementB, shapeB, centreA) || ProbeTouches(placementA, shapeA, centreB)) {
    if (overlap) *overlap = 1;
    return 0.0f;
  }
  if (overlap && best == 0.0f) *overlap = 1;
  return best;
}

int ShapesShareCellCount(const CellPos& placementA, CGridShape* shapeA, const CellPos& placementB,
                         CGridShape* shapeB) {
  if (placementA.x + shapeA->ucSizeX < placementB.x || placementB.x + shapeB->ucSizeX < placementA.x ||
      placementA.y + shapeA->ucSizeY < placementB.y || placementB.y + shapeB->ucSizeY < placementA.y) {
    return 0;
  }
  int count = 0;
  for (int i = 0; i < shapeA->iNumCells; ++i) {
    const CellPos a = Offset(placementA, shapeA->pCells[i].x, shapeA->pCells[i].y);
    if (!shapeA->IsCellInside(placementA, a)) continue;
    for (int j = 0; j < shapeB->iNumCells; ++j) {
      const CellPos b = Offset(placementB, shapeB->pCells[j].x, shapeB->pCells[j].y);
      if (a.x == b.x && a.y == b.y && shapeB->IsCellInside(placementB, b)) ++count;
    }
  }
  return count;
}

namespace {

// Whether four points, relative to the box's placement, lie all to one side of
// the box on its width or its depth axis.
bool SeparatedByBoxAxes(const CGridShape* box, const Vec2 (&points)[4]) {
  const float s = SinDeg(box->fAngle);
  const float c = CosDeg(box->fAngle);
  const float hw = box->fWidth * 0.5f;
  const float hd = box->fDepth * 0.5f;
  bool wLow = true, wHigh = true, dLow = true, dHigh = true;
  for (const Vec2& p : points) {
    const float pw = p.x * s + p.y * c;
    const float pd = p.x * c - p.y * s;
    wLow = wLow && pw < -hw + kOverlapMargin;
    wHigh = wHigh && pw > hw - kOverlapMargin;
    dLow = dLow && pd < -hd + kOverlapMargin;
    dHigh = dHigh && pd > hd - kOverlapMargin;
  }
  return wLow || wHigh || dLow || dHigh;
}

bool BoxSquareOverlap(const Vec3& boxPos, const CGridShape* box, const Vec3& squarePos, const CGridShape* square) {
  const float size = static_cast<float>(square->ucSizeX);
  const float sizeY = static_cast<float>(square->ucSizeY);
  if (boxPos.x + box->iMaxX + 1 - kOverlapMargin < squarePos.x ||
      squarePos.x + size < boxPos.x + box->iMinX + kOverlapMargin ||
      boxPos.y + box->iMaxY + 1 - kOverlapMargin < squarePos.y ||
      squarePos.y + sizeY < boxPos.y + box->iMinY + kOverlapMargin) {
    return false;
  }
  const float x0 = squarePos.x - boxPos.x;
  const float y0 = squarePos.y - boxPos.y;
  const Vec2 corners[4] = {{x0, y0}, {x0 + size, y0}, {x0, y0 + size}, {x0 + size, y0 + size}};
  return !SeparatedByBoxAxes(box, corners);
}

// The corners of a box's rectangle around its placement, relative to a point.
void BoxCorners(const CGridShape* box, const Vec3& boxPos, const Vec3& origin, Vec2 (&corners)[4]) {
  const float s = SinDeg(box->fAngle);
  const float c = CosDeg(box->fAngle);
  const Vec2 w{box->fWidth * 0.5f * s, box->fWidth * 0.5f * c};
  const Vec2 u{box->fDepth * 0.5f * c, box->fDepth * 0.5f * -s};
  const float cx = boxPos.x - origin.x;
  const float cy = boxPos.y - origin.y;
  corners[0] = {cx - w.x - u.x, cy - w.y - u.y};
  corners[1] = {cx + w.x - u.x, cy + w.y - u.y};
  corners[2] = {cx - w.x + u.x, cy - w.y + u.y};
  corners[3] = {cx + w.x + u.x, cy + w.y + u.y};
}

bool BoxesOverlap(const Vec3& posA, const CGridShape* a, const Vec3& posB, const CGridShape* b) {
  if (posB.x + b->iMinX > posA.x + a->iMaxX + 1 - kOverlapMargin ||
      posA.x + a->iMinX + kOverlapMargin > posB.x + b->iMaxX + 1 ||
      posB.y + b->iMinY > posA.y + a->iMaxY + 1 - kOverlapMargin ||
      posA.y + a->iMinY + kOverlapMargin > posB.y + b->iMaxY + 1) {
    return false;
  }
  Vec2 corners[4];
  BoxCorners(b, posB, posA, corners);
  if (SeparatedByBoxAxes(a, corners)) return false;
  BoxCorners(a, posA, posB, corners);
  return !SeparatedByBoxAxes(b, corners);
}

}  // namespace

bool ShapesOverlap(const Vec3& positionA, const CGridShape* shapeA, const Vec3& positionB,
                   const CGridShape* shapeB) {
  if (!shapeA || !shapeB) return false;
  const bool squareA = shapeA->iKind == GRIDSHAPE_SQUARE;
  const bool squareB = shapeB->iKind == GRIDSHAPE_SQUARE;
  if ((!squareA && shapeA->iKind != GRIDSHAPE_BOX) || (!squareB && shapeB->iKind != GRIDSHAPE_BOX)) return false;
  if (squareA && squareB) {
    return !(positionA.x + shapeA->ucSizeX < positionB.x || positionB.x + shapeB->ucSizeX < positionA.x ||
             positionA.y + shapeA->ucSizeX < positionB.y || positionB.y + shapeB->ucSizeX < positionA.y);
  }
  if (squareA) return BoxSquareOverlap(positionB, shapeB, positionA, shapeA);
  if (squareB) return BoxSquareOverlap(positionA, shapeA, positionB, shapeB);
  return BoxesOverlap(positionA, shapeA, positionB, shapeB);
}

bool MapPosIsOnGrid(const MapPos& pos) { return pos.IsOnGrid(); }

bool MapPosShapeFitsInPlayArea(const MapPos& pos, const CGridShape* shape) {
  if (!shape || !MapPosIsOnGrid(pos)) return false;
  IWorldAccess* access = GetWorldAccess();
  SMapGridInfo info;
  SPlayableRect rect;
  if (!access->GetMapGridInfo(pos.GetMapGrid(), &info) || !info.pMap ||
      !access->GetPlayableRect(info.pMap, &rect)) {
    return false;
  }
  return pos.sp.x + shape->iMinX >= rect.x0 && pos.sp.y + shape->iMinY >= rect.y0 &&
         pos.sp.x + shape->iMaxX <= rect.x1 && pos.sp.y + shape->iMaxY <= rect.y1;
}

bool MapPosEntityBaseFits(const MapPos& pos, const SEntity* entity) {
  IEntityGridAccess* access = GetEntityGridAccess();
  CGridShape* shape = access && entity ? access->GetBaseShape(entity) : nullptr;
  return MapPosShapeFitsInPlayArea(pos, shape ? shape : FindGridShape(0));
}

MapPos SurfaceMapPos(MapPos* out, SWorld* world, const Vec3& position) {
  MapPos result;
  result.fp = position;
  result.sp = position.ToCell();
  if (world) result.eidMap = world->eidBaseMap;
  const CellPos half = result.sp.Halved();
  IEntityGridAccess* grid = GetEntityGridAccess();
  IWorldAccess* access = GetWorldAccess();
  if (grid && access && world) {
    float best = grid->GetCellAverageHeight(grid->GetPlacementMap(world), half.x, half.y);
    CCellQuery query;
    if (query.Begin(world, half.x, half.y)) {
      while (SEntity* entity = query.Next()) {
        if (!grid->HasOwnShelterMap(entity)) continue;
        const float height = access->GetPos(entity).z;
        if (height > best) {
          best = height;
          const Vec3 origin = grid->GetOriginPoint(entity);
          result.eidMap = access->GetOwnId(entity);
          result.fp = Vec3::Subtract(position, origin);
        }
      }
      query.End();
    }
  }
  result.CellFromFloatFloor();
  *out = result;
  return result;
}

CellPos ShapeCornerToward(CellPos* out, const CellPos& placement, const CGridShape* shape, const CellPos& target) {
  const int dx = target.x - placement.x;
  const int dy = target.y - placement.y;
  CellPos chosen = shape->spCorners[0];
  int best = 0;
  for (const CellPos& k : shape->spCorners) {
    const int ex = dx - k.x;
    const int ey = dy - k.y;
    if ((ex >= 0) != (dx >= 0) || (ey >= 0) != (dy >= 0)) continue;
    const int length = ex * ex + ey * ey;
    if (length > best) {
      best = length;
      chosen = k;
    }
  }
  *out = {static_cast<SHORT>(target.x - chosen.x), static_cast<SHORT>(target.y - chosen.y), target.level};
  return *out;
}
