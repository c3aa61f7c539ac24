// Distances between entities, from an entity to a point and to a target,
// measured between footprint outlines; and the small plane-geometry and cell
// helpers that the footprint code shares.
#pragma once

#include "world/math/WorldIds.h"

// Distance reported between entities of different worlds.
inline constexpr float kOtherWorldEntityDistance = 9999999.0f;
// Distance reported between an entity and a target in another world.
inline constexpr float kOtherWorldTargetDistance = 9999.0f;

float GetEntitySize(const SEntity* entity);
float GetEntityHalfSize(const SEntity* entity);
float EntityOutlineDistance(const SEntity* a, const SEntity* b, bool clamp);
float EntityOutlineDistanceHalf(const SEntity* a, const SEntity* b, bool clamp);
float EntityPairDistanceAt(const SEntity* a, const Vec3& posA, const SEntity* b, const Vec3& posB);
float EntityDistanceToPoint(const SEntity* entity, float x, float y);
float DistanceToComplexid(const SEntity* entity, const Complexid& target, bool outline);

class CGridShape;
// Cell distance between two placed footprints: each side's nearest cell
// toward the other's placement cell; 0 when either reports the other inside.
float ShapeToShapeDistance(const CellPos& a, CGridShape* shapeA, const CellPos& b, CGridShape* shapeB);
// The same rounded to a whole number.
LONG ShapeToShapeDistanceRounded(const CellPos& a, CGridShape* shapeA, const CellPos& b, CGridShape* shapeB);
// Footprint distance between the OnWorld placements of two entities;
// kOtherWorldEntityDistance when either has none.
float GetEntityDistance(const SEntity* a, const SEntity* b);

float DistancePointToLine2D(const Vec3& linePoint, const Vec3& point, const Vec3& direction);
// 1 when the point lies to one side of the line, -1 on the other or on it.
float LineSide2D(const Vec3& point, const Vec3& linePoint, const Vec3& direction);
// The turn at b from the direction toward a to the direction toward c.
float TurnAngle(const Vec3& a, const Vec3& b, const Vec3& c);
bool RayCircleIntersect(Vec3* hit, const Vec3& centre, float radius, const Vec3& origin, const Vec3& direction);
bool RayCircleIntersectStable(Vec3* hit, const Vec3& centre, float radius, const Vec3& origin,
                              const Vec3& direction);
// The smallest integral value not below the value.
float CeilFloat(float value);

// Intrusive doubly linked list: the head points to the first node.
struct SDListNode {
  SDListNode* pNext;
  SDListNode* pPrev;
};
void DListPushFront(SDListNode** head, SDListNode* node);
void DListUnlink(SDListNode** head, SDListNode* node);
