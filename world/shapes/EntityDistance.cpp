#include "world/shapes/EntityDistance.h"

#include "world/entities/EntityQuery.h"
#include "world/shapes/FootprintQuery.h"
#include "world/entities/WorldAccess.h"

namespace {

IWorldAccess& Access() { return *GetWorldAccess(); }

bool SameWorld(const SEntity* a, const SEntity* b) { return Access().GetWorld(a) == Access().GetWorld(b); }

// The size of the first record present, or the fallback.
float SizeOf(const SFootprintRecord* first, const SFootprintRecord* second, float fallback) {
  if (first) return first->size;
  if (second) return second->size;
  return fallback;
}

float AtLeastZero(float v) { return v < 0.0f ? 0.0f : v; }

}  // namespace

float GetEntitySize(const SEntity* entity) {
  return SizeOf(Access().GetRoundFootprint(entity), Access().GetBoxFootprint(entity), 1.0f);
}

float GetEntityHalfSize(const SEntity* entity) {
  const SFootprintRecord* round = Access().GetRoundFootprint(entity);
  const SFootprintRecord* box = Access().GetBoxFootprint(entity);
  if (!round && !box) return 1.0f;
  return SizeOf(round, box, 0.0f) * 0.5f;
}

float EntityOutlineDistance(const SEntity* a, const SEntity* b, bool clamp) {
  IWorldAccess& access = Access();
  if (!SameWorld(a, b)) return kOtherWorldEntityDistance;
  const SFootprintRecord* boxA = access.GetBoxFootprint(a);
  const SFootprintRecord* roundA = access.GetRoundFootprint(a);
  const SFootprintRecord* boxB = access.GetBoxFootprint(b);
  const SFootprintRecord* roundB = access.GetRoundFootprint(b);
  const Vec3 posA = access.GetPos(a);
  const Vec3 posB = access.GetPos(b);
  if (boxB || roundB) {
    float distance;
    if (boxA && roundB) {
      distance = Vec2{boxA->x - roundB->x, boxA->y - roundB->y}.CrudeLength();
    } else {
      distance = Vec2Distance(posA, posB);
    }
    distance -= SizeOf(boxA, roundA, 0.0f);
    distance -= SizeOf(boxB, roundB, 0.0f);
    return AtLeastZero(distance);
  }
  Vec3 target = posB;
  BYTE sizeX = 0;
  if (access.GetSquareBaseShellSizeX(b, &sizeX)) {
    const float h = sizeX * 0.5f;
    // The point of B's base square nearest to A: A's coordinate clamped
    // into B ± h on each axis.
    auto clampToSquare = [h](float from, float centre) {
      if (from < centre - h) return centre - h;
      if (from > centre + h) return centre + h;
      return from;
    };
    target.x = clampToSquare(posA.x, posB.x);
    target.y = clampToSquare(posA.y, posB.y);
  }
  float distance = Vec2Distance(posA, target);
  if (boxA) distance -= boxA->size;
  return clamp ? AtLeastZero(distance) : distance;
}

float EntityOutlineDistanceHalf(const SEntity* a, const SEntity* b, bool clamp) {
  return EntityOutlineDistance(a, b, clamp) * 0.5f;
}

float EntityPairDistanceAt(const SEntity* a, const Vec3& posA, const SEntity* b, const Vec3& posB) {
  IWorldAccess& access = Access();
  if (!SameWorld(a, b)) return kOtherWorldEntityDistance;
  float distance = Vec2Distance(posA, posB);
  distance -= SizeOf(access.GetBoxFootprint(a), access.GetRoundFootprint(a), 0.0f);
  distance -= SizeOf(access.GetBoxFootprint(b), access.GetRoundFootprint(b), 0.0f);
  return AtLeastZero(distance) * 0.5f;
}

float EntityDistanceToPoint(const SEntity* entity, float x, float y) {
  const Vec3 pos = Access().GetPos(entity);
  const float s = GetEntitySize(entity);
  return AtLeastZero(FastSqrt(Vec2DistanceSquared(pos.x, pos.y, x, y)) - s) * 0.5f;
}

float DistanceToComplexid(const SEntity* entity, const Complexid& target, bool outline) {
  IWorldAccess& access = Access();
  if (const SEntity* other = target.GetEntity()) {
    if (!SameWorld(entity, other)) return kOtherWorldTargetDistance;
    if (outline) return EntityOutlineDistance(entity, other, true);
    return Vec2Distance(access.GetPos(entity), access.GetPos(other));
  }
  if (target.kind == Complexid::KIND_MAPPOS) {
    if (access.GetWorld(entity) != target.mpPos.GetWorld()) return kOtherWorldTargetDistance;
    const Vec3 pos = access.GetPos(entity);
    const Vec3 goal = target.mpPos.GetWorldPos();
    // (Asked once per walking unit and frame: the square-root table would
    // mostly be out of the cache here.)
    return AtLeastZero(FastSqrtUntabled(Vec2DistanceSquared(pos.x, pos.y, goal.x, goal.y)) -
                       access.GetMoveSpeed(entity));
  }
  return 0.0f;
}

float DistancePointToLine2D(const Vec3& linePoint, const Vec3& point, const Vec3& direction) {
  float cross = (point.x - linePoint.x) * direction.y - (point.y - linePoint.y) * direction.x;
  if (cross < 0.0f) cross = -cross;
  return cross * (1.0f / FastSqrt(direction.x * direction.x + direction.y * direction.y));
}

float LineSide2D(const Vec3& point, const Vec3& linePoint, const Vec3& direction) {
  const float ex = point.x - linePoint.x;
  const float ey = point.y - linePoint.y;
  return ey * direction.x > ex * direction.y ? 1.0f : -1.0f;
}

float TurnAngle(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec2 toA{a.x - b.x, a.y - b.y};
  const Vec2 toC{c.x - b.x, c.y - b.y};
  float d = Vec2Angle(&toA) - Vec2Angle(&toC);
  if (d <= -180.0f) {
    d += 360.0f;
  } else if (d > 180.0f) {
    d -= 360.0f;
  }
  return -d;
}

namespace {

struct SRayQuadratic {
  float m;  // D · D
  float g;  // (O - C) · D
  float q;  // |O - C|² - r²
  float disc;
};

SRayQuadratic RayQuadratic(const Vec3& centre, float radius, const Vec3& origin, const Vec3& direction) {
  const float ox = origin.x - centre.x;
  const float oy = origin.y - centre.y;
  SRayQuadratic k;
  k.m = direction.x * direction.x + direction.y * direction.y;
  k.g = ox * direction.x + oy * direction.y;
  k.q = ox * ox + oy * oy - radius * radius;
  k.disc = 4.0f * k.g * k.g - 4.0f * k.m * k.q;
  return k;
}

Vec3 PointOnRay(const Vec3& origin, const Vec3& direction, float t) {
  return {origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
}

}  // namespace

bool RayCircleIntersect(Vec3* hit, const Vec3& centre, float radius, const Vec3& origin, const Vec3& direction) {
  const SRayQuadratic k = RayQuadratic(centre, radius, origin, direction);
  if (k.disc < 0.0f) return false;
  const float root = FastSqrt(k.disc);
  const float t1 = (-2.0f * k.g - root) / (2.0f * k.m);
  if (t1 > 0.0f) {
    *hit = PointOnRay(origin, direction, t1);
    return true;
  }
  const float t2 = (root - 2.0f * k.g) / (2.0f * k.m);
  if (t2 > 0.0f) {
    *hit = PointOnRay(origin, direction, t2);
    return true;
  }
  return false;
}

bool RayCircleIntersectStable(Vec3* hit, const Vec3& centre, float radius, const Vec3& origin,
                              const Vec3& direction) {
  if (direction.x == 0.0f && direction.y == 0.0f) {
    *hit = origin;
    return true;
  }
  const SRayQuadratic k = RayQuadratic(centre, radius, origin, direction);
  if (k.disc < 0.0f) return false;
  // Near the circle the table root is too coarse; the exact root is used.
  const float root = k.q > 0.00001f ? FastSqrt(k.disc) : __builtin_sqrtf(k.disc);
  const float roots[2] = {2.0f * k.q / (-2.0f * k.g + root), 2.0f * k.q / (-2.0f * k.g - root)};
  for (float t : roots) {
    if (t > 0.0f) {
      *hit = PointOnRay(origin, direction, t);
      return true;
    }
  }
  return false;
}

float CeilFloat(float value) {
  // Values this large are integral already (and NaN stays NaN).
  if (!(value > -8388608.0f && value < 8388608.0f)) return value;
  float whole = static_cast<float>(static_cast<LONG>(value));
  if (whole < value) whole += 1.0f;
  return whole;
}

void DListPushFront(SDListNode** head, SDListNode* node) {
  node->pPrev = nullptr;
  node->pNext = *head;
  if (*head) (*head)->pPrev = node;
  *head = node;
}

void DListUnlink(SDListNode** head, SDListNode* node) {
  if (*head == node) *head = node->pNext;
  if (node->pNext) node->pNext->pPrev = node->pPrev;
  if (node->pPrev) node->pPrev->pNext = node->pNext;
  node->pNext = nullptr;
  node->pPrev = nullptr;
}

float ShapeToShapeDistance(const CellPos& a, CGridShape* shapeA, const CellPos& b, CGridShape* shapeB) {
  CellPos p;
  CellPos q;
  BYTE insideA = 0;
  BYTE insideB = 0;
  GridShapeNearestCell(&p, a, b, shapeA, &insideA);
  GridShapeNearestCell(&q, b, a, shapeB, &insideB);
  if (insideA || insideB) return 0.0f;
  return CellDistance(SCellPoint16{p.x, p.y}, SCellPoint16{q.x, q.y});
}

LONG ShapeToShapeDistanceRounded(const CellPos& a, CGridShape* shapeA, const CellPos& b, CGridShape* shapeB) {
  return XxxFloatToInt(ShapeToShapeDistance(a, shapeA, b, shapeB));
}

float GetEntityDistance(const SEntity* a, const SEntity* b) {
  IEntityGridAccess* grid = GetEntityGridAccess();
  MapPos posA;
  MapPos posB;
  CGridShape* shapeA = nullptr;
  CGridShape* shapeB = nullptr;
  if (!grid || !grid->GetOnWorldPlacement(a, &posA, &shapeA) || !grid->GetOnWorldPlacement(b, &posB, &shapeB) ||
      !shapeA || !shapeB) {
    return kOtherWorldEntityDistance;
  }
  return GridShapeCellDistance(posA.sp, shapeA, posB.sp, shapeB, 0);
}
