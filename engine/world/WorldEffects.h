// The chain of one-shot animated effects and the target marks of the world.
// Holds nothing until the marks and effects are built.
#pragma once

class CWorldEffectChain {
 public:
  void DeleteAll() {}
  void Draw() {}
};
