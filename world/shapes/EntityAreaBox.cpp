#include "world/shapes/EntityAreaBox.h"

void CEntityAreaBox::Create(SWorld* world, float x, float y, float z, float angle, float length, BYTE kind,
                            float slope, BYTE style) {
  pWorld = world;
  fpCenter = {x, y, z};
  fAngle = angle;
  fLength = length;
  ucKind = kind;
  fSlope = slope;
  ucStyle = style;
}

Vec3 CEntityAreaBox::GetEnd(int which) const {
  const Vec3 direction = Vec3::FromAngle(fAngle);
  const float half = (which == 0 ? 0.5f : -0.5f) * fLength;
  return {fpCenter.x + direction.x * half, fpCenter.y + direction.y * half, fpCenter.z};
}
