// The piece record of a wall: a post (tower) or a wall segment between two
// posts. The wall placement lays them out and a built wall entity keeps one
// as its wall-segment record.
#pragma once

#include "world/math/Vectors.h"

struct SWorld;

struct CEntityAreaBox {
  enum : BYTE { KIND_NONE = 0, KIND_SEGMENT = 1, KIND_POST = 2 };

  SWorld* pWorld = nullptr;
  Vec3 fpCenter{0.0f, 0.0f, 0.0f};
  // Direction of the segment in degrees; a segment runs from its second end
  // toward its first.
  float fAngle = 0.0f;
  float fLength = 0.0f;
  BYTE ucKind = KIND_NONE;
  float fSlope = 0.0f;
  BYTE ucStyle = 0;

  void Create(SWorld* world, float x, float y, float z, float angle, float length, BYTE kind, float slope,
              BYTE style);
  bool IsPost() const { return ucKind == KIND_POST; }
  Vec3 GetPostPos() const { return fpCenter; }
  // End 0 lies half the length along the direction from the centre, end 1
  // half the length against it; both at the centre's height.
  Vec3 GetEnd(int which) const;
};
