// What the physics library's sources share among themselves: the global
// settings and the small helpers of the step rules.
#pragma once

#include <string>
#include <vector>

#include "particles/physics/PhysicsBodies.h"
#include "platform/win32/Win32Types.h"

// The physics context: the bodies' event callback.
struct SPhysicsContext {
  PFN_PHYSICSEVENT pfnEvent;
  void* pUser;
};

struct SPhysicsGlobals {
  SPhysicsGlobals();
  // The values at start (the grid, the context and the lists are left).
  void Reset();

  float afWorldMin[3];
  float afWorldMax[3];
  float afGravity[3];
  float afRest[3];
  BYTE bLogging;
  float fCellSize;
  float fInverseCell;
  float fGroundRestitution;
  float fMaxStep;
  float* pGrid = nullptr;
  int iWidth;
  int iRows;
  SPhysicsContext* pContext = nullptr;
  std::string logFolder;
  std::vector<HPBODY> stepped;
  std::vector<HPBODY> colliding;
  std::vector<HPBODY> all;  // every body made, for ShutdownPhysics
};

extern SPhysicsGlobals g_PhysicsGlobals;

// v = factor (v - 2 factor (n . v) n).
void PhysicsReflect(float v[3], const float n[3], float factor);
// Frees every body and empties the body lists.
void PhysicsReleaseBodies();
