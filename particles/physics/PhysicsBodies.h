// The physics library's sphere bodies: spheres that move by their velocity
// and acceleration, collide with each other, bounce inside their box and
// on the ground, and come to rest below their thresholds.
#pragma once

#include "platform/win32/Win32Types.h"

struct SPhysicsBody;
using HPBODY = SPhysicsBody*;

// Body flags: stepped by PhysicsBodyControlStep, tested by other bodies.
inline constexpr int kPhysicsBodyStepped = 0x1;
inline constexpr int kPhysicsBodyColliding = 0x2;

// Event kinds and reasons: (0, 0) a face of the box, (0, 1) the ground,
// (0, 2) another body; (1, 0) the body came to rest.
using PFN_PHYSICSEVENT = void (*)(HPBODY body, int kind, int reason, HPBODY other, void* user);

struct SPhysicsBodyLink {
  SPhysicsBodyLink* pNext;
  HPBODY pBody;
};

struct SPhysicsBody {
  int iFlags;
  int iUserValue;
  float afPosition[3];
  float afDisplayOffset[3];
  float afVelocity[3];
  float afRest[3];
  float afAcceleration[3];
  float afRotation[3];
  float afOwnerVectorA[3];
  float fOwnerFloat;
  float afAngularVelocity[3];
  float afSpin[3];
  float afBox[6];  // min x, max x, min y, max y, min z, max z
  float fRadius;
  float afOwnerVectorB[3];
  float fMass;
  float fCollisionRestitution;
  float fWallRestitution;
  float fFourthCoefficient;
  int iUserWord;
  SPhysicsBodyLink* pLinked;
  BYTE bAtRest;
};

// Null handles are ignored by every operation below (getters answer 0).

// A body with the values at start, added to the stepped list (flag bit 0)
// and the colliding list (bit 1). Throws CXxxException 0x80048008 when no
// memory is left.
HPBODY CreatePhysicsBody(int userValue, int flags);
// Takes the body out of the lists its flags name; it is not freed.
void RemovePhysicsBody(HPBODY body);
void LinkPhysicsBodies(HPBODY a, HPBODY b);
int GetPhysicsBodyLinkCount(HPBODY body);
// Steps every body of the stepped list in list order.
void PhysicsBodyControlStep();
// Installs the callback that receives the bodies' events (needs the
// context of InitPhysics); null removes it.
void SetPhysicsEventCallback(PFN_PHYSICSEVENT callback, void* user);
// which 0: wall restitution; 1: collision restitution; 2: the ground
// restitution (the body is not used); 3: the fourth coefficient.
void SetPhysicsCoefficient(HPBODY body, int which, float value);
// Zero velocity and at rest, with the rest event, when not at rest.
void StopPhysicsBody(HPBODY body);

void SetPhysicsBodyPosition(HPBODY body, float x, float y, float z);
void SetPhysicsBodyVelocity(HPBODY body, float x, float y, float z);
// Each component uniform in [-a, a), [-b, b), [-c, c).
void SetPhysicsBodyRandomVelocity(HPBODY body, float a, float b, float c);
// A position inside (0..a, 0..b, 0..c) one radius from every face.
void SetPhysicsBodyRandomPosition(HPBODY body, float a, float b, float c);
void SetPhysicsBodyRestThreshold(HPBODY body, float x, float y, float z);
// Also makes the box the world box shrunk by the radius.
void SetPhysicsBodyRadius(HPBODY body, float radius);
void SetPhysicsBodyBox(HPBODY body, float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
void SetPhysicsBodyRotation(HPBODY body, float x, float y, float z);
void SetPhysicsBodyAngularVelocity(HPBODY body, float x, float y, float z);
void SetPhysicsBodySpin(HPBODY body, float x, float y, float z);
void SetPhysicsBodyAcceleration(HPBODY body, float x, float y, float z);
void SetPhysicsBodyMass(HPBODY body, float mass);
void SetPhysicsBodyDisplayOffset(HPBODY body, float x, float y, float z);
void SetPhysicsBodyOwnerVectors(HPBODY body, const float a[3], const float b[3], float value);
void SetPhysicsBodyUserWord(HPBODY body, int value);

int GetPhysicsBodyUserValue(HPBODY body);
// Position plus display offset.
void GetPhysicsBodyPosition(HPBODY body, float* x, float* y, float* z);
void GetPhysicsBodyVelocity(HPBODY body, float* x, float* y, float* z);
float GetPhysicsBodySpeed(HPBODY body);
float GetPhysicsBodySquaredSpeed(HPBODY body);
float GetPhysicsBodyRadius(HPBODY body);
void GetPhysicsBodyRotation(HPBODY body, float* x, float* y, float* z);
void GetPhysicsBodyOwnerVectors(HPBODY body, float a[3], float b[3], float* value);
int GetPhysicsBodyUserWord(HPBODY body);
BYTE IsPhysicsBodyAtRest(HPBODY body);
