// The physics library's sphere bodies.
#include "particles/physics/PhysicsBodies.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory/MemoryControl.h"
#include "gameserver/server/SyncRand.h"
#include "particles/physics/PhysicsInternal.h"
#include "particles/physics/PhysicsParticles.h"

namespace {

// Runs the callback inside the step, after the caller has changed the body. Kind 0 is a contact,
// its reason 0 for a wall, 1 for the ground and 2 for another body, the one case with a non-null
// other; kind 1 is coming to rest. Without a context or callback the event is dropped.
void ReportBodyEvent(HPBODY body, int kind, int reason, HPBODY other) {
  const SPhysicsContext* context = g_PhysicsGlobals.pContext;
  if (context != nullptr && context->pfnEvent != nullptr) context->pfnEvent(body, kind, reason, other, context->pUser);
}

// Stores low and high per axis, drawn in by the radius so that BodyWalls can compare the centre
// alone: a world of 0 to 100 and radius 1 give 1 to 99.
void BodyBoxFromWorld(HPBODY b) {
  const SPhysicsGlobals& g = g_PhysicsGlobals;
  for (int a = 0; a < 3; ++a) {
    b->afBox[2 * a] = g.afWorldMin[a] + b->fRadius;
    b->afBox[2 * a + 1] = g.afWorldMax[a] - b->fRadius;
  }
}

// Runs only after a wall or ground contact, so a slow body in mid-air is not stopped. An axis
// below its threshold is zeroed even if the others go on. The comparison is strict, so a threshold
// of 0 on one axis keeps this test from ever bringing the body to rest.
void BodyRestTest(HPBODY b) {
  int still = 0;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(b->afVelocity[a]) < b->afRest[a]) {
      b->afVelocity[a] = 0.0f;
      ++still;
    }
  }
  // Walls and ground may both run this test in one step; the flag keeps the event to one.
  if (still == 3 && b->bAtRest == 0) {
    std::memset(b->afVelocity, 0, sizeof(b->afVelocity));
    b->bAtRest = 1;
    ReportBodyEvent(b, 1, 0, nullptr);
  }
}

// Tests b against the colliding list; b itself need not be on it. Only b is moved apart, but both
// velocities change.
void CollideBody(HPBODY b) {
  for (HPBODY o : g_PhysicsGlobals.colliding) {
    if (o == b) continue;
    float d[3];
    for (int a = 0; a < 3; ++a) d[a] = b->afPosition[a] - o->afPosition[a];
    const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float reach = b->fRadius + o->fRadius;
    // Spheres that just touch do not collide, and equal centres give no direction to push along
    // (the division below would be by 0).
    if (!(reach * reach > squared) || squared == 0.0f) continue;
    const float distance = std::sqrt(squared);
    // Pushes b out along the line of centres to touching distance: o at x 0, b at 1.5 and radii of
    // 1 put b at 2.
    for (int a = 0; a < 3; ++a) b->afPosition[a] = o->afPosition[a] + d[a] / distance * reach;
    const float k = b->fCollisionRestitution * o->fCollisionRestitution;
    const float mass = b->fMass + o->fMass;
    for (int a = 0; a < 3; ++a) {
      // Taken before either velocity is written. With masses of 1, k 0.64 and velocities 1 and 0,
      // w is 0.82, giving b 0.18 and o 0.82; the sum stays 1.
      const float momentum = b->fMass * b->afVelocity[a] + o->fMass * o->afVelocity[a];
      const float w = mass != 0.0f ? (1.0f + k) * momentum / mass : 0.0f;
      b->afVelocity[a] = w - k * b->afVelocity[a];
      o->afVelocity[a] = w - k * o->afVelocity[a];
    }
    // A resting body skips its move in StepPhysicsBody, so it must be woken to use its new
    // velocity.
    o->bAtRest = 0;
    ReportBodyEvent(b, 0, 2, o);
  }
}

void BodyWalls(HPBODY b) {
  bool hit = false;
  for (int a = 0; a < 3; ++a) {
    const float low = b->afBox[2 * a];
    const float high = b->afBox[2 * a + 1];
    float& q = b->afPosition[a];
    if (!(q < low) && !(q > high)) continue;
    q = q < low ? low : high;
    // Damps all three axes for each wall hit: two walls in one step at 0.9 leave 0.81 of the
    // speed. The event below is still sent once.
    for (float& v : b->afVelocity) v *= b->fWallRestitution;
    b->afVelocity[a] = -b->afVelocity[a];
    hit = true;
  }
  if (!hit) return;
  ReportBodyEvent(b, 0, 0, nullptr);
  BodyRestTest(b);
}

void BodyGround(HPBODY b) {
  const int c = PhysicsGroundCell(b->afPosition[0], false);
  const int r = PhysicsGroundCell(b->afPosition[2], true);
  const float h = GetPhysicsGroundHeight(c, r);
  if (b->afPosition[1] - b->fRadius > h) return;
  const float depth = h + b->fRadius - b->afPosition[1];
  // Ground deeper than both this step's fall and fMaxStep acts as a side: the body turns back
  // horizontally and keeps its height. With h 5, radius 1 and height 3 the depth is 3; at fMaxStep
  // 2 a fall of 1 turns back, while a fall of 4 lands at height 6.
  if (depth > -b->afVelocity[1] && depth > g_PhysicsGlobals.fMaxStep) {
    b->afVelocity[0] = -b->afVelocity[0];
    b->afVelocity[2] = -b->afVelocity[2];
  } else {
    b->afPosition[1] = h + b->fRadius;
    float n[3];
    PhysicsGroundNormal(c, r, n);
    PhysicsReflect(b->afVelocity, n, b->fCollisionRestitution * g_PhysicsGlobals.fGroundRestitution);
  }
  ReportBodyEvent(b, 0, 1, nullptr);
  BodyRestTest(b);
}

// Velocities count per step, not per second. Rotation goes on even at rest. Acceleration comes
// after the contacts, so BodyGround compares the depth with the fall that was really made, unless
// a contact changed it.
void StepPhysicsBody(HPBODY b) {
  for (int a = 0; a < 3; ++a) b->afRotation[a] += b->afAngularVelocity[a];
  if (b->bAtRest != 0) return;
  for (int a = 0; a < 3; ++a) b->afPosition[a] += b->afVelocity[a];
  CollideBody(b);
  BodyWalls(b);
  BodyGround(b);
  for (int a = 0; a < 3; ++a) b->afVelocity[a] += b->afAcceleration[a];
  const float swirl = b->afVelocity[0] * b->afVelocity[0] + b->afVelocity[2] * b->afVelocity[2];
  // Used from the next step on, and replaces any value set from outside while the body moves. Spin
  // 1 with velocity 3 in x and 4 in z gives 25; the sign comes from the spin, not from the
  // direction of travel.
  for (int a = 0; a < 3; ++a) b->afAngularVelocity[a] = b->afSpin[a] * swirl;
}

void SetBodyVector(float* out, float x, float y, float z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void GetBodyVector(const float* in, float* x, float* y, float* z) {
  if (x != nullptr) *x = in[0];
  if (y != nullptr) *y = in[1];
  if (z != nullptr) *z = in[2];
}

void RemoveFromBodyList(std::vector<HPBODY>& list, HPBODY body) {
  list.erase(std::remove(list.begin(), list.end(), body), list.end());
}

}  // namespace

HPBODY CreatePhysicsBody(int userValue, int flags) {
  const SPhysicsGlobals& g = g_PhysicsGlobals;
  // The zero fill supplies the fields not set below: position, velocity, rotation, links and the
  // rest flag.
  auto* b = static_cast<HPBODY>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(SPhysicsBody)));
  b->iFlags = flags;
  b->iUserValue = userValue;
  // Thresholds and gravity are copied, so later changes to the globals do not reach this body.
  std::memcpy(b->afRest, g.afRest, sizeof(b->afRest));
  std::memcpy(b->afAcceleration, g.afGravity, sizeof(b->afAcceleration));
  b->fOwnerFloat = 0.1f;
  SetBodyVector(b->afSpin, 1.0f, 1.0f, 1.0f);
  b->fRadius = 1.0f;
  // Needs the radius set just above.
  BodyBoxFromWorld(b);
  b->fMass = 1.0f;
  b->fCollisionRestitution = 0.8f;
  b->fWallRestitution = 0.9f;
  b->fFourthCoefficient = 1.0f;
  g_PhysicsGlobals.all.push_back(b);
  if ((flags & kPhysicsBodyStepped) != 0) g_PhysicsGlobals.stepped.push_back(b);
  if ((flags & kPhysicsBodyColliding) != 0) g_PhysicsGlobals.colliding.push_back(b);
  return b;
}

// Takes the body out of the step and collision lists only. It stays in the list of all bodies, so
// its memory and links last until PhysicsReleaseBodies.
void RemovePhysicsBody(HPBODY b) {
  if (b == nullptr) return;
  if ((b->iFlags & kPhysicsBodyStepped) != 0) RemoveFromBodyList(g_PhysicsGlobals.stepped, b);
  if ((b->iFlags & kPhysicsBodyColliding) != 0) RemoveFromBodyList(g_PhysicsGlobals.colliding, b);
}

// Each body gets a link to the other at the head of its list. Duplicates are not looked for:
// linking a pair twice counts 2 on both sides.
void LinkPhysicsBodies(HPBODY a, HPBODY b) {
  if (a == nullptr || b == nullptr) return;
  const HPBODY pair[2][2] = {{a, b}, {b, a}};
  for (const auto& p : pair) {
    auto* link = static_cast<SPhysicsBodyLink*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(SPhysicsBodyLink)));
    link->pBody = p[1];
    link->pNext = p[0]->pLinked;
    p[0]->pLinked = link;
  }
}

int GetPhysicsBodyLinkCount(HPBODY b) {
  int n = 0;
  for (SPhysicsBodyLink* link = b != nullptr ? b->pLinked : nullptr; link != nullptr; link = link->pNext) ++n;
  return n;
}

void PhysicsBodyControlStep() {
  // A copy: an event callback may add or remove bodies.
  const std::vector<HPBODY> stepped = g_PhysicsGlobals.stepped;
  // A body removed by a callback may still get its step here; one added waits for the next.
  for (HPBODY b : stepped) StepPhysicsBody(b);
}

// Does nothing until a context exists; a null callback turns the events off.
void SetPhysicsEventCallback(PFN_PHYSICSEVENT callback, void* user) {
  SPhysicsContext* context = g_PhysicsGlobals.pContext;
  if (context == nullptr) return;
  context->pfnEvent = callback;
  context->pUser = user;
}

// Walks the list of all bodies because it still holds the removed ones. Do not call it from an
// event callback: the running step goes on using its copied pointers.
void PhysicsReleaseBodies() {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  for (HPBODY b : g.all) {
    for (SPhysicsBodyLink* link = b->pLinked; link != nullptr;) {
      SPhysicsBodyLink* next = link->pNext;
      XxxGlobalFree(link);
      link = next;
    }
    XxxGlobalFree(b);
  }
  g.all.clear();
  g.stepped.clear();
  g.colliding.clear();
}

// Coefficient 2 is shared by all bodies and handled before the null check, so it needs no body.
// Other values of which than 0 to 3 are ignored.
void SetPhysicsCoefficient(HPBODY b, int which, float value) {
  if (which == 2) {
    g_PhysicsGlobals.fGroundRestitution = value;
    return;
  }
  if (b == nullptr) return;
  if (which == 0) b->fWallRestitution = value;
  if (which == 1) b->fCollisionRestitution = value;
  if (which == 3) b->fFourthCoefficient = value;
}

// Ends as BodyRestTest does but without thresholds; a second call sends no second event.
void StopPhysicsBody(HPBODY b) {
  if (b == nullptr || b->bAtRest != 0) return;
  std::memset(b->afVelocity, 0, sizeof(b->afVelocity));
  b->bAtRest = 1;
  ReportBodyEvent(b, 1, 0, nullptr);
}

// Clears the rest flag, or the next step would skip the body. The velocity is kept.
void SetPhysicsBodyPosition(HPBODY b, float x, float y, float z) {
  if (b == nullptr) return;
  SetBodyVector(b->afPosition, x, y, z);
  b->bAtRest = 0;
}

void SetPhysicsBodyVelocity(HPBODY b, float x, float y, float z) {
  if (b == nullptr) return;
  SetBodyVector(b->afVelocity, x, y, z);
  b->bAtRest = 0;
}

// Takes three numbers from XxxRand in axis order, none for a null body. A draw of 0 gives -range
// and 16384 gives 0.
void SetPhysicsBodyRandomVelocity(HPBODY b, float x, float y, float z) {
  if (b == nullptr) return;
  const float range[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) b->afVelocity[a] = -range[a] + static_cast<float>(XxxRand()) * 2.0f * range[a] / 32768.0f;
  b->bAtRest = 0;
}

// Places the sphere between 0 and size, measured from the origin and not from the world or the
// box: size 10, radius 1 and a draw of 16384 give 5.
void SetPhysicsBodyRandomPosition(HPBODY b, float x, float y, float z) {
  if (b == nullptr) return;
  const float size[3] = {x, y, z};
  const float r = b->fRadius;
  for (int a = 0; a < 3; ++a) b->afPosition[a] = r + static_cast<float>(XxxRand()) * (size[a] - 2.0f * r) / 32768.0f;
  b->bAtRest = 0;
}

void SetPhysicsBodyRestThreshold(HPBODY b, float x, float y, float z) {
  if (b != nullptr) SetBodyVector(b->afRest, x, y, z);
}

// Rebuilds the box from the world, so a box from SetPhysicsBodyBox must be set again afterwards.
void SetPhysicsBodyRadius(HPBODY b, float radius) {
  if (b == nullptr) return;
  b->fRadius = radius;
  BodyBoxFromWorld(b);
}

// The limits hold for the centre; the radius is not taken off. The arguments are regrouped into
// the low and high pairs BodyWalls reads.
void SetPhysicsBodyBox(HPBODY b, float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  if (b == nullptr) return;
  const float box[6] = {minX, maxX, minY, maxY, minZ, maxZ};
  std::memcpy(b->afBox, box, sizeof(box));
}

void SetPhysicsBodyRotation(HPBODY b, float x, float y, float z) {
  if (b != nullptr) SetBodyVector(b->afRotation, x, y, z);
}

void SetPhysicsBodyAngularVelocity(HPBODY b, float x, float y, float z) {
  if (b != nullptr) SetBodyVector(b->afAngularVelocity, x, y, z);
}

void SetPhysicsBodySpin(HPBODY b, float x, float y, float z) {
  if (b != nullptr) SetBodyVector(b->afSpin, x, y, z);
}

void SetPhysicsBodyAcceleration(HPBODY b, float x, float y, float z) {
  if (b != nullptr) SetBodyVector(b->afAcceleration, x, y, z);
}

void SetPhysicsBodyMass(HPBODY b, float mass) {
  if (b != nullptr) b->fMass = mass;
}

void SetPhysicsBodyDisplayOffset(HPBODY b, float x, float y, float z) {
  if (b != nullptr) SetBodyVector(b->afDisplayOffset, x, y, z);
}

// A null vector keeps the stored one; the value is always written.
void SetPhysicsBodyOwnerVectors(HPBODY b, const float a[3], const float c[3], float value) {
  if (b == nullptr) return;
  if (a != nullptr) std::memcpy(b->afOwnerVectorA, a, sizeof(b->afOwnerVectorA));
  if (c != nullptr) std::memcpy(b->afOwnerVectorB, c, sizeof(b->afOwnerVectorB));
  b->fOwnerFloat = value;
}

void SetPhysicsBodyUserWord(HPBODY b, int value) {
  if (b != nullptr) b->iUserWord = value;
}

int GetPhysicsBodyUserValue(HPBODY b) { return b != nullptr ? b->iUserValue : 0; }

// Adds the display offset, which the simulation never reads, so the result differs from the
// position set by that offset.
void GetPhysicsBodyPosition(HPBODY b, float* x, float* y, float* z) {
  if (b == nullptr) return;
  const float p[3] = {b->afPosition[0] + b->afDisplayOffset[0], b->afPosition[1] + b->afDisplayOffset[1],
                      b->afPosition[2] + b->afDisplayOffset[2]};
  GetBodyVector(p, x, y, z);
}

void GetPhysicsBodyVelocity(HPBODY b, float* x, float* y, float* z) {
  if (b != nullptr) GetBodyVector(b->afVelocity, x, y, z);
}

float GetPhysicsBodySquaredSpeed(HPBODY b) {
  if (b == nullptr) return 0.0f;
  const float* v = b->afVelocity;
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

float GetPhysicsBodySpeed(HPBODY b) { return std::sqrt(GetPhysicsBodySquaredSpeed(b)); }

float GetPhysicsBodyRadius(HPBODY b) { return b != nullptr ? b->fRadius : 0.0f; }

void GetPhysicsBodyRotation(HPBODY b, float* x, float* y, float* z) {
  if (b != nullptr) GetBodyVector(b->afRotation, x, y, z);
}

void GetPhysicsBodyOwnerVectors(HPBODY b, float a[3], float c[3], float* value) {
  if (b == nullptr) return;
  if (a != nullptr) std::memcpy(a, b->afOwnerVectorA, sizeof(b->afOwnerVectorA));
  if (c != nullptr) std::memcpy(c, b->afOwnerVectorB, sizeof(b->afOwnerVectorB));
  if (value != nullptr) *value = b->fOwnerFloat;
}

int GetPhysicsBodyUserWord(HPBODY b) { return b != nullptr ? b->iUserWord : 0; }

BYTE IsPhysicsBodyAtRest(HPBODY b) { return b != nullptr ? b->bAtRest : 0; }
