// The physics library's particle systems, global settings, ground, log and
// scratch buffer.
#include "particles/physics/PhysicsParticles.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/containers/XxxFormat.h"
#include "core/errors/FatalError.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/system/FloatRounding.h"
#include "gameserver/server/SyncRand.h"
#include "particles/physics/PhysicsInternal.h"
#include "platform/win32/Win32Time.h"

SPhysicsGlobals g_PhysicsGlobals;

namespace {

HPPS g_pFirstPhysicsSystem = nullptr;
HPPS g_pLastPhysicsSystem = nullptr;
int g_iPhysicsSystemCount = 0;
DWORD g_dwNextPhysicsSystemId = 1;

// a + r (b - a) / 32768.
inline float PhysicsUniform(float a, float b) { return a + static_cast<float>(XxxRand()) * (b - a) / 32768.0f; }

// centre - half + r x 2 x half / 32768.
inline float PhysicsAroundCentre(float centre, float half) {
  return centre - half + static_cast<float>(XxxRand()) * 2.0f * half / 32768.0f;
}

// Gives one particle its velocity from the system's settings. In a mode other than these two the
// slot keeps the velocity it had, which in a reused slot is that of its previous particle.
void DrawParticleVelocity(const SPhysicsParticleSystem& s, SPhysicsParticle& p) {
  if (s.iVelocityMode == kPhysicsVelocitySpread) {
    // The axes draw in the order y, x, z, as the positions do.
    p.afVelocity[1] = PhysicsAroundCentre(s.afVelocity[1], s.fSpread);
    p.afVelocity[0] = PhysicsAroundCentre(s.afVelocity[0], s.fSpread);
    p.afVelocity[2] = PhysicsAroundCentre(s.afVelocity[2], s.fSpread);
  } else if (s.iVelocityMode == kPhysicsVelocityScale) {
    // One draw serves the three axes, so the result stays parallel to the set velocity. With a
    // spread of 0.25, a draw of 0 gives the factor 0.75 and a draw of 16384 gives 1.
    const float f = (1.0f - s.fSpread) + static_cast<float>(XxxRand()) * 2.0f * s.fSpread / 32768.0f;
    for (int a = 0; a < 3; ++a) p.afVelocity[a] = s.afVelocity[a] * f;
  }
}

enum class EPhysicsEmitForm { kCube, kBox, kTop };

// Emits n particles at the cursor; answers the slot after the last one
// written (before any wrap), 0 when none was written.
DWORD EmitIntoRing(HPPS s, DWORD n, EPhysicsEmitForm form) {
  if (s == nullptr || s->dwLimit == 0) return 0;
  if (form != EPhysicsEmitForm::kCube && s->pBounds == nullptr) return 0;
  const float* b = s->pBounds;
  DWORD after = 0;
  for (DWORD i = 0; i < n; ++i) {
    SPhysicsParticle& p = s->aParticles[s->dwCursor];
    if (form == EPhysicsEmitForm::kCube) {
      p.afPosition[1] = PhysicsAroundCentre(s->afEmitter[1], s->fHalfSize);
      p.afPosition[0] = PhysicsAroundCentre(s->afEmitter[0], s->fHalfSize);
      p.afPosition[2] = PhysicsAroundCentre(s->afEmitter[2], s->fHalfSize);
    } else {
      p.afPosition[1] = PhysicsUniform(b[kMinY], b[kMaxY]);
      p.afPosition[0] = PhysicsUniform(b[kMinX], b[kMaxX]);
      p.afPosition[2] = PhysicsUniform(b[kMinZ], b[kMaxZ]);
      // The y drawn above is replaced rather than left out, so this form uses up as many random
      // numbers as the box form.
      if (form == EPhysicsEmitForm::kTop) p.afPosition[1] = b[kMaxY];
    }
    std::memcpy(p.afStart, p.afPosition, sizeof(p.afStart));
    DrawParticleVelocity(*s, p);
    // This is the system's set velocity without the random part; StepParticlesLand puts it back on
    // landing. Gravity is copied per particle as well, so a later SetPhysicsParticleGravity
    // affects new emissions and not particles already in flight.
    p.fInitialVy = s->afVelocity[1];
    p.fGravity = s->afAcceleration[1];
    p.bDead = 0;
    // The answer is taken before the wrap. With a limit of 100 and the cursor at 98, five
    // particles fill slots 98, 99, 0, 1 and 2 and the answer is 3; two particles would answer 100
    // with the cursor back at 0.
    after = ++s->dwCursor;
    if (s->dwCursor >= s->dwLimit) {
      s->dwCursor = 0;
      s->bWrapped = 1;
    }
  }
  return after;
}

inline DWORD LiveParticleCount(const SPhysicsParticleSystem& s) { return s.bWrapped != 0 ? s.dwLimit : s.dwCursor; }

// Moves by the current velocity, then adds gravity for the next step. A particle at or below its
// cell's height is set on the ground, and its velocity is reflected about the cell's normal.
void StepParticlesBounce(HPPS s, DWORD live) {
  const float e = s->fRestitution;
  for (DWORD i = 0; i < live; ++i) {
    SPhysicsParticle& p = s->aParticles[i];
    if (p.bDead != 0) continue;
    for (int a = 0; a < 3; ++a) p.afPosition[a] += p.afVelocity[a];
    p.afVelocity[1] += p.fGravity;
    const int c = PhysicsGroundCell(p.afPosition[0], false);
    const int r = PhysicsGroundCell(p.afPosition[2], true);
    const float h = GetPhysicsGroundHeight(c, r);
    if (h < p.afPosition[1]) continue;
    p.afPosition[1] = h;
    float n[3];
    PhysicsGroundNormal(c, r, n);
    PhysicsReflect(p.afVelocity, n, e);
  }
}

// Moves particles at constant velocity; gravity plays no part. Shifting by the box's extent keeps
// the overshoot: in a box from 0 to 10, y = -1 becomes 9. The y axis wraps at the bottom alone, x
// and z at both sides.
void StepParticlesWrap(HPPS s, DWORD live) {
  const float* b = s->pBounds;
  if (b == nullptr) return;
  for (DWORD i = 0; i < live; ++i) {
    float* q = s->aParticles[i].afPosition;
    const float* v = s->aParticles[i].afVelocity;
    for (int a = 0; a < 3; ++a) q[a] += v[a];
    if (q[1] < b[kMinY]) q[1] += b[kMaxY] - b[kMinY];
    if (q[0] > b[kMaxX]) q[0] -= b[kMaxX] - b[kMinX];
    if (q[0] < b[kMinX]) q[0] += b[kMaxX] - b[kMinX];
    if (q[2] > b[kMaxZ]) q[2] -= b[kMaxZ] - b[kMinZ];
    if (q[2] < b[kMinZ]) q[2] += b[kMaxZ] - b[kMinZ];
  }
}

void StepParticlesLand(HPPS s, DWORD live) {
  const float* b = s->pBounds;
  if (b == nullptr) return;
  for (DWORD i = 0; i < live; ++i) {
    SPhysicsParticle& p = s->aParticles[i];
    float* q = p.afPosition;
    for (int a = 0; a < 3; ++a) q[a] += p.afVelocity[a];
    p.afVelocity[1] += p.fGravity;
    // The box's floor decides when a particle has landed; the ground height just tells where it is
    // put. The x and z limits are likewise applied on landing and not in flight.
    if (q[1] > b[kMinY]) continue;
    // The offset is added so that the cell is the one under the position
    // GetPhysicsParticlePosition reports.
    q[1] = GetPhysicsGroundHeight(PhysicsGroundCell(q[0] + s->afOffset[0], false),
                                  PhysicsGroundCell(q[2] + s->afOffset[2], true));
    p.afVelocity[1] = p.fInitialVy;
    if (q[0] > b[kMaxX])
      q[0] = b[kMinX];
    else if (q[0] < b[kMinX])
      q[0] = b[kMaxX];
    if (q[2] > b[kMaxZ])
      q[2] = b[kMinZ];
    else if (q[2] < b[kMinZ])
      q[2] = b[kMaxZ];
  }
}

void StepParticlesOrbit(HPPS s, DWORD live) {
  // Positions are computed afresh from the start position and the step count, so rounding errors
  // do not build up from step to step. The count belongs to the system, so a particle emitted
  // later starts partway along its path.
  const float t = static_cast<float>(s->dwSteps);
  for (DWORD i = 0; i < live; ++i) {
    SPhysicsParticle& p = s->aParticles[i];
    const float* st = p.afStart;
    const float* v = p.afVelocity;
    p.afPosition[0] = st[0] * std::cos(st[0] + v[0] * t);
    p.afPosition[1] = st[1] * std::sin(st[0] + v[1] * t);
    p.afPosition[2] = st[2] * std::sin(st[0] + v[2] * t);
  }
}

std::string PhysicsLogPath() {
  // The folder set for the log, else the one the program keeps its log in.
  std::string folder = g_PhysicsGlobals.logFolder;
  if (folder.empty()) folder = XxxGetDiskLogFolder();
  if (folder.empty()) return kPhysicsLogName;
  return folder + "/" + kPhysicsLogName;
}

}  // namespace

// ---- shared helpers --------------------------------------------------------

void PhysicsReflect(float v[3], const float n[3], float factor) {
  // The factor enters twice along the normal. With n = (0, 1, 0) and factor 0.9, v = (1, -2, 0)
  // becomes (0.9, 1.44, 0); a factor of 1 mirrors v at full speed, and 0.5 leaves no motion along
  // the normal.
  const float dot = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
  for (int a = 0; a < 3; ++a) v[a] = factor * (v[a] - 2.0f * factor * dot * n[a]);
}

// ---- particle systems -----------------------------------------------------

HPPS CreatePhysicsParticleSystem() {
  auto* s = static_cast<HPPS>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(SPhysicsParticleSystem)));
  s->fRestitution = 0.99f;
  s->dwLimit = kPhysicsMaxParticles;
  // Copied at creation: a later SetPhysicsGravity does not reach systems that exist already.
  std::memcpy(s->afAcceleration, g_PhysicsGlobals.afGravity, sizeof(s->afAcceleration));
  s->dwId = g_dwNextPhysicsSystemId++;
  s->pPrev = g_pLastPhysicsSystem;
  if (g_pLastPhysicsSystem != nullptr)
    g_pLastPhysicsSystem->pNext = s;
  else
    g_pFirstPhysicsSystem = s;
  g_pLastPhysicsSystem = s;
  ++g_iPhysicsSystemCount;
  return s;
}

void DestroyPhysicsParticleSystem(HPPS s) {
  if (s == nullptr) return;
  // Relinks both neighbours, or moves the list's first and last pointers when the system stands at
  // an end. The loop in ShutdownPhysics ends because the first pointer moves on here.
  if (s->pPrev != nullptr)
    s->pPrev->pNext = s->pNext;
  else if (g_pFirstPhysicsSystem == s)
    g_pFirstPhysicsSystem = s->pNext;
  if (s->pNext != nullptr)
    s->pNext->pPrev = s->pPrev;
  else if (g_pLastPhysicsSystem == s)
    g_pLastPhysicsSystem = s->pPrev;
  --g_iPhysicsSystemCount;
  XxxGlobalFree(s->pBounds);
  XxxGlobalFree(s);
}

int GetPhysicsParticleSystemCount() { return g_iPhysicsSystemCount; }

void SetPhysicsParticleType(HPPS s, int type) {
  if (s != nullptr) s->iType = type;
}

void SetPhysicsParticleVelocityMode(HPPS s, int mode) {
  if (s != nullptr) s->iVelocityMode = mode;
}

DWORD SetPhysicsParticleLimit(HPPS s, DWORD n) {
  if (s == nullptr) return 0;
  const DWORD before = s->dwLimit;
  s->dwLimit = n > kPhysicsMaxParticles ? kPhysicsMaxParticles : n;
  // After a cut the cursor may not stay past the new limit, since it doubles as the live count of
  // a ring that has not wrapped.
  if (s->dwCursor > s->dwLimit) s->dwCursor = s->dwLimit;
  // A full ring that grows counts its new slots as live at once: the next
  // emissions fill them before they overwrite particles that move.
  if (s->bWrapped != 0 && s->dwLimit > before) s->dwCursor = before;
  return s->dwLimit;
}

void SetPhysicsParticleRestitution(HPPS s, float e) {
  if (s != nullptr) s->fRestitution = e;
}

void SetPhysicsParticleUserValue(HPPS s, int value) {
  if (s != nullptr) s->iUserValue = value;
}

void SetPhysicsParticleBounds(HPPS s, float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  if (s == nullptr) return;
  // The block is made on the first call and reused afterwards. While it is missing, the wrap and
  // land steps leave their particles where they are.
  if (s->pBounds == nullptr) s->pBounds = static_cast<float*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, 6 * sizeof(float)));
  float* b = s->pBounds;
  b[kMinX] = minX;
  b[kMaxX] = maxX;
  b[kMinY] = minY;
  b[kMaxY] = maxY;
  b[kMinZ] = minZ;
  b[kMaxZ] = maxZ;
}

void SetPhysicsParticleEmitter(HPPS s, float x, float y, float z, float halfSize) {
  if (s == nullptr) return;
  s->afEmitter[0] = x;
  s->afEmitter[1] = y;
  s->afEmitter[2] = z;
  s->fHalfSize = halfSize;
}

// What spread means depends on the velocity mode: an amount to either side on each axis, or a
// fraction of the whole velocity.
void SetPhysicsParticleVelocity(HPPS s, float x, float y, float z, float spread) {
  if (s == nullptr) return;
  s->afVelocity[0] = x;
  s->afVelocity[1] = y;
  s->afVelocity[2] = z;
  s->fSpread = spread;
}

void ResetPhysicsParticleVelocity(HPPS s, float x, float y, float z, float spread) {
  if (s == nullptr) return;
  SetPhysicsParticleVelocity(s, x, y, z, spread);
  for (DWORD i = 0; i < s->dwCursor; ++i) DrawParticleVelocity(*s, s->aParticles[i]);
}

void SetPhysicsParticleGravity(HPPS s, float x, float y, float z) {
  if (s == nullptr) return;
  s->afAcceleration[0] = x;
  s->afAcceleration[1] = y;
  s->afAcceleration[2] = z;
}

void SetPhysicsParticleOffset(HPPS s, float x, float y, float z) {
  if (s == nullptr) return;
  s->afOffset[0] = x;
  s->afOffset[1] = y;
  s->afOffset[2] = z;
}

void EmitPhysicsParticles(HPPS s, DWORD n) { (void)EmitIntoRing(s, n, EPhysicsEmitForm::kCube); }

DWORD EmitPhysicsParticlesInBounds(HPPS s, DWORD n) { return EmitIntoRing(s, n, EPhysicsEmitForm::kBox); }

void EmitPhysicsParticlesAtTop(HPPS s, DWORD n) { (void)EmitIntoRing(s, n, EPhysicsEmitForm::kTop); }

DWORD GetPhysicsParticleCount(HPPS s) { return s != nullptr ? LiveParticleCount(*s) : 0; }

void GetPhysicsParticlePosition(HPPS s, DWORD i, float* x, float* y, float* z) {
  // The index is held to the array and not to the live count, so a slot without an emission so far
  // answers its zero fill plus the offset. A refused index leaves the outputs untouched.
  if (s == nullptr || i >= kPhysicsMaxParticles) return;
  const float* q = s->aParticles[i].afPosition;
  if (x != nullptr) *x = q[0] + s->afOffset[0];
  if (y != nullptr) *y = q[1] + s->afOffset[1];
  if (z != nullptr) *z = q[2] + s->afOffset[2];
}

void GetPhysicsParticleStartPosition(HPPS s, DWORD i, float* x, float* y, float* z) {
  if (s == nullptr || i >= kPhysicsMaxParticles) return;
  const float* q = s->aParticles[i].afStart;
  if (x != nullptr) *x = q[0] + s->afOffset[0];
  if (y != nullptr) *y = q[1] + s->afOffset[1];
  if (z != nullptr) *z = q[2] + s->afOffset[2];
}

void GetPhysicsParticleVelocity(HPPS s, DWORD i, float* x, float* y, float* z) {
  if (s == nullptr || i >= kPhysicsMaxParticles) return;
  const float* v = s->aParticles[i].afVelocity;
  if (x != nullptr) *x = v[0];
  if (y != nullptr) *y = v[1];
  if (z != nullptr) *z = v[2];
}

void GetPhysicsParticleGravity(HPPS s, float* x, float* y, float* z) {
  if (s == nullptr) return;
  if (x != nullptr) *x = s->afAcceleration[0];
  if (y != nullptr) *y = s->afAcceleration[1];
  if (z != nullptr) *z = s->afAcceleration[2];
}

void ParticleSystemControlStep() {
  LogPhysicsParticles("ParticleSystemControlStep");
  // The link is read after the step, so a step must not destroy the system it is working on.
  for (HPPS s = g_pFirstPhysicsSystem; s != nullptr; s = s->pNext) ParticleSystemStep(s);
}

void ParticleSystemStep(HPPS s) {
  if (s == nullptr) return;
  // Counted before the move, so an orbit's first step uses t = 1. The number logged below is the
  // cursor, which returns to 0 at a wrap, and not the live count.
  ++s->dwSteps;
  LogPhysicsParticles("ParticleSystemStep HPPS: %u, type: %d, particle num: %u", s->dwId, s->iType, s->dwCursor);
  const DWORD live = LiveParticleCount(*s);
  switch (s->iType) {
    case kPhysicsStepBounce:
      StepParticlesBounce(s, live);
      break;
    case kPhysicsStepWrap:
      StepParticlesWrap(s, live);
      break;
    case kPhysicsStepLand:
      StepParticlesLand(s, live);
      break;
    case kPhysicsStepOrbit:
      StepParticlesOrbit(s, live);
      break;
    default:
      break;
  }
}

// ---- global settings and ground ------------------------------------------

SPhysicsGlobals::SPhysicsGlobals() { Reset(); }

void SPhysicsGlobals::Reset() {
  for (int a = 0; a < 3; ++a) {
    afWorldMin[a] = -9999.0f;
    afWorldMax[a] = 9999.0f;
    afGravity[a] = 0.0f;
    afRest[a] = 0.0f;
  }
  bLogging = 0;
  fCellSize = 0.0f;
  fInverseCell = 0.0f;
  fGroundRestitution = 0.9f;
  fMaxStep = 1.0f;
  iWidth = 0;
  iRows = 0;
  logFolder.clear();
}

int InitPhysics() {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  // A second call answers 1, as a failed allocation does; 0 means that this call set the context
  // up.
  if (g.pContext != nullptr) return 1;
  try {
    g.pContext = static_cast<SPhysicsContext*>(
        XxxAlloc(sizeof(SPhysicsContext), XXX_ALLOC_ZEROFILL, __FILE__, __LINE__, g_pMemoryControl, nullptr));
  } catch (CXxxException&) {
    return 1;
  }
  if (g.pContext == nullptr) return 1;
  g.pContext->pfnEvent = nullptr;
  g.pContext->pUser = nullptr;
  // The seed counts whole seconds of system uptime: 5999 ms gives 5, so starts within the same
  // second share a seed.
  XxxSrand(GetTickCount() / 1000);
  g.bLogging = 0;
  return 0;
}

void ShutdownPhysics() {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  while (g_pFirstPhysicsSystem != nullptr) DestroyPhysicsParticleSystem(g_pFirstPhysicsSystem);
  g_dwNextPhysicsSystemId = 1;
  PhysicsReleaseBodies();
  if (g.pGrid != nullptr) XxxFree(g.pGrid);
  g.pGrid = nullptr;
  if (g.pContext != nullptr) XxxFree(g.pContext);
  g.pContext = nullptr;
  // Must come after the grid is gone: it sets the width and rows to 0, and with a grid still in
  // place ClampGroundIndex would turn column 0 of 0 into index -1.
  g.Reset();
}

void SetPhysicsWorldBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  g.afWorldMin[0] = minX;
  g.afWorldMin[1] = minY;
  g.afWorldMin[2] = minZ;
  g.afWorldMax[0] = maxX;
  g.afWorldMax[1] = maxY;
  g.afWorldMax[2] = maxZ;
}

void GetPhysicsWorldBounds(float out[6]) {
  for (int a = 0; a < 3; ++a) {
    out[a] = g_PhysicsGlobals.afWorldMin[a];
    out[3 + a] = g_PhysicsGlobals.afWorldMax[a];
  }
}

void SetPhysicsGravity(float x, float y, float z) {
  g_PhysicsGlobals.afGravity[0] = x;
  g_PhysicsGlobals.afGravity[1] = y;
  g_PhysicsGlobals.afGravity[2] = z;
}

void GetPhysicsGravity(float out[3]) { std::memcpy(out, g_PhysicsGlobals.afGravity, 3 * sizeof(float)); }

void SetPhysicsRestThreshold(float x, float y, float z) {
  g_PhysicsGlobals.afRest[0] = x;
  g_PhysicsGlobals.afRest[1] = y;
  g_PhysicsGlobals.afRest[2] = z;
}

void GetPhysicsRestThreshold(float out[3]) { std::memcpy(out, g_PhysicsGlobals.afRest, 3 * sizeof(float)); }

void CreatePhysicsGround(int width, int rows, float cellSize) {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  if (g.pGrid != nullptr) XxxFree(g.pGrid);
  g.pGrid = nullptr;
  // The sizes are cleared together with the grid, so that a refused request or a throw below does
  // not leave the old sizes behind.
  g.iWidth = 0;
  g.iRows = 0;
  g.fCellSize = cellSize;
  g.fInverseCell = cellSize != 0.0f ? 1.0f / cellSize : 0.0f;
  // A grid needs cells and a cell size; any other request leaves the ground
  // flat at height 0.
  if (width <= 0 || rows <= 0 || !(cellSize > 0.0f)) return;
  // The product is taken in 64 bits: 65536 by 65536 cells make 4294967296, which 32 bits cannot
  // hold. The check below then keeps the byte count within 0x7FFFFFFF, at most 536870911 cells of
  // 4 bytes.
  const unsigned long long cells = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(rows);
  if (cells > (0x7FFFFFFFull / sizeof(float))) throw CXxxException(XXX_E_OUTOFMEMORY);
  // No zero fill is asked for here, so the heights need ClearPhysicsGround or
  // SetPhysicsGroundHeight before they are read.
  g.pGrid = static_cast<float*>(
      XxxAlloc(static_cast<DWORD>(cells * sizeof(float)), 0, __FILE__, __LINE__, g_pMemoryControl, nullptr));
  g.iWidth = width;
  g.iRows = rows;
}

void ClearPhysicsGround() {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  if (g.pGrid == nullptr) return;
  const long long cells = static_cast<long long>(g.iWidth) * g.iRows;
  for (long long i = 0; i < cells; ++i) g.pGrid[i] = kPhysicsGroundCleared;
}

namespace {

// Needs a count of at least 1. With 10 columns, 12 becomes 9 and -3 becomes 0.
inline int ClampGroundIndex(int value, int count) {
  if (value < 0) return 0;
  if (value >= count) return count - 1;
  return value;
}

}  // namespace

void SetPhysicsGroundHeight(int column, int row, float height) {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  if (g.pGrid == nullptr) return;
  g.pGrid[ClampGroundIndex(column, g.iWidth) + static_cast<long long>(g.iWidth) * ClampGroundIndex(row, g.iRows)] =
      height;
}

void SetPhysicsGroundMaxStep(float value) { g_PhysicsGlobals.fMaxStep = value; }
float GetPhysicsGroundMaxStep() { return g_PhysicsGlobals.fMaxStep; }
void SetPhysicsGroundRestitution(float value) { g_PhysicsGlobals.fGroundRestitution = value; }
float GetPhysicsGroundRestitution() { return g_PhysicsGlobals.fGroundRestitution; }
float GetPhysicsGroundCellSize() { return g_PhysicsGlobals.fCellSize; }

float GetPhysicsGroundHeight(int column, int row) {
  const SPhysicsGlobals& g = g_PhysicsGlobals;
  if (g.pGrid == nullptr) return 0.0f;
  return g
      .pGrid[ClampGroundIndex(column, g.iWidth) + static_cast<long long>(g.iWidth) * ClampGroundIndex(row, g.iRows)];
}

int PhysicsGroundCell(float value, bool row) {
  const SPhysicsGlobals& g = g_PhysicsGlobals;
  if (g.pGrid == nullptr) return 0;
  const int count = row ? g.iRows : g.iWidth;
  const float scaled = value * g.fInverseCell;
  // Held to the grid before the conversion: NaN counts as cell 0, values
  // past either edge as the edge's cell.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= static_cast<float>(count)) return count - 1;
  // With cells of size 2 the inverse is 0.5, so a value of 7 scales to 3.5 and falls in cell 3.
  return ClampGroundIndex(static_cast<int>(XxxCheckedFloatToInt(scaled, EXxxFloatConversion::kTruncate)), count);
}

void PhysicsGroundNormal(int c, int r, float out[3]) {
  const SPhysicsGlobals& g = g_PhysicsGlobals;
  out[0] = 0.0f;
  out[1] = 1.0f;
  out[2] = 0.0f;
  if (g.pGrid == nullptr) return;
  const float cell = g.fCellSize;
  // The normal is that of the triangle through the corners (c, r), (c, r - 1) and (c + 1, r - 1).
  // With cells of 1 and heights 0, 0 and 1 the product below is (-1, 1, 0), a slope rising along
  // x. Its y part is the cell size squared, so this order of the edges makes the normal point up.
  const float p0[3] = {c * cell, GetPhysicsGroundHeight(c, r), r * cell};
  const float p1[3] = {c * cell, GetPhysicsGroundHeight(c, r - 1), (r - 1) * cell};
  const float p2[3] = {(c + 1) * cell, GetPhysicsGroundHeight(c + 1, r - 1), (r - 1) * cell};
  const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
  const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  for (int k = 0; k < 3; ++k) out[k] = n[k] / length;
}

// ---- log -----------------------------------------------------------------

void SetPhysicsLogging(BYTE on) {
  SPhysicsGlobals& g = g_PhysicsGlobals;
  // The file is emptied when logging goes on and not when the same value is set again, so
  // repeating the call keeps the lines written so far.
  if (on != 0 && on != g.bLogging) {
    if (FILE* file = std::fopen(PhysicsLogPath().c_str(), "w")) std::fclose(file);
  }
  g.bLogging = on;
}

BYTE IsPhysicsLogging() { return g_PhysicsGlobals.bLogging; }

void SetPhysicsLogFolder(const char* folder) { g_PhysicsGlobals.logFolder = folder != nullptr ? folder : ""; }

void LogPhysicsParticles(const char* format, ...) {
  if (g_PhysicsGlobals.bLogging == 0) return;
  char text[4096];
  va_list args;
  va_start(args, format);
  const int written = XxxVsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // When formatting reports a failure the last byte is set to the terminator, so that fputs stops
  // inside the buffer.
  if (written < 0) text[sizeof(text) - 1] = '\0';
  FILE* file = std::fopen(PhysicsLogPath().c_str(), "a");
  if (file == nullptr) return;
  std::fputs(text, file);
  std::fputc('\n', file);
  std::fclose(file);
}

// ---- scratch buffer --------------------------------------------------------

void* EnsureGlobalBuffer(void** buffer, std::size_t size) {
  // A block that is large enough is handed back as it is, so the buffer grows on demand and does
  // not shrink: after a request for 200 bytes, one for 60 gets the same block.
  if (*buffer != nullptr && XxxBlockSize(*buffer) >= size) return *buffer;
  // The old contents are not carried over, and pointers into the old block end here. The caller's
  // pointer is cleared before the allocation so that a throw cannot leave it at freed memory.
  XxxGlobalFree(*buffer);
  *buffer = nullptr;
  *buffer = XxxGlobalAlloc(0, size);
  return *buffer;
}
