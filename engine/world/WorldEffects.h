// The chain of one-shot animated effects and the target marks of the world.
// The effects themselves are not held yet; the target marks are drawn.
#pragma once

#include "engine/world/WorldMarks.h"

class CGroundDecalRenderer;
class CW3Device;

class CWorldEffectChain {
 public:
  void DeleteAll() {}
  // The effects (none yet) and then the target marks.
  void Draw(CW3Device* device, CGroundDecalRenderer* decals) { m_TargetMarks.DrawTargetMarks(device, decals); }
  CWorldTargetMarks& GetTargetMarks() { return m_TargetMarks; }

 private:
  CWorldTargetMarks m_TargetMarks;
};
