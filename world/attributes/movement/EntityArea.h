// Wall pieces: straight pieces, gates and the posts at their ends. Each such
// entity owns one CEntityArea record with the piece's line in the world
// (centre, direction, length and end points). The record picks the entity
// type of the piece from the per-style table, joins pieces to the posts at
// their ends, lets a post die with its last piece and opens gates for the
// owner's moving units.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CWorldAttribute;
struct SEntity;

// Kinds of a record.
inline constexpr LONG kEntityAreaWall = 1;
inline constexpr LONG kEntityAreaPost = 2;
inline constexpr LONG kEntityAreaGate = 3;

// Sine and cosine of an angle in radians, the same bits on every machine
// and build: reduced by quarter turns and summed as polynomials in double
// precision, then rounded once to single precision.
void EntityAreaSinCos(float radians, float* sine, float* cosine);

class CEntityArea {
 public:
  // A cleared record, then Init.
  static CEntityArea* Create(CWorldAttribute* world, float x, float y, float height, float angle, float length,
                             LONG kind, float slope, BYTE style);

  // Stores the values with no entity and the gate closed, and computes the
  // end points; the reference count and the joined flags keep their values.
  void Init(CWorldAttribute* world, float x, float y, float height, float angle, float length, LONG kind,
            float slope, BYTE style);
  // Style 0, reference count 0, position and end points zero.
  void Clear();
  void CopyFrom(const CEntityArea& other);
  // Start and end point: the centre -/+ half the length along the direction
  // (angle 0 points along +y).
  void ComputeEnds();
  // The position's height becomes the terrain height there.
  void SnapToGround();
  // The unique id of the piece's entity type for its style, kind and length.
  DWORD GetTypeId() const;
  // How much the drawing stretches the type's model along the piece.
  float GetScale() const;
  void Attach(SEntity* owner);
  // Joins a piece to the posts at its ends, or a post to the piece ends on
  // it.
  void Link();
  // Undoes the joins when the entity dies; a post whose count reaches 0
  // dies.
  void Unlink();
  // Wall piece (non-zero) or gate; retypes the entity to match.
  void SetKind(BYTE wall);
  // Gates: one step of opening (a friendly entity with Move data stands
  // next to the gate) or closing. Run once per drawn frame.
  void UpdateGate();

  BYTE style = 0;
  CWorldAttribute* world = nullptr;
  LONG kind = 0;
  SEntity* entity = nullptr;
  float openLevel = 0.0f;
  LONG refCount = 0;
  BYTE startJoined = 0;
  BYTE endJoined = 0;
  float angle = 0.0f;
  float length = 0.0f;
  float slope = 0.0f;
  Vec3 position{};
  Vec3 start{};
  Vec3 end{};
};

// The nominal length of a wall type (1.0 for a type not in the table).
float GetWallNominalLength(BYTE style, DWORD typeUniqueId);

// The entity's area record, or null.
CEntityArea* GetEntityArea(const SEntity* entity);
// Creation: a record handed to the new entity is attached to it (and so
// linked). From then on the entity owns it.
void AttachCreatedEntityArea(SEntity* entity);
// The entity's release, once its controllers' data is gone: the record it
// owns is freed. Leaving the world areas (a building site, a re-placing)
// keeps the record.
void FreeEntityArea(SEntity* entity);
