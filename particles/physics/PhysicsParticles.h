// The physics library: a small process-wide set of free functions over
// handles. Its main object is the particle system, a fixed pool of 10000
// point particles emitted into a ring and moved by one of four step rules;
// beside it stand the global settings, a ground height grid, a text log and
// a growable scratch buffer of the map code. The sphere bodies and the
// curves have headers of their own.
//
// Nothing here is synchronised between peers: random numbers come from the
// runtime generator (XxxRand, 0 to 32767), and no result feeds back into
// the simulation.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

inline constexpr DWORD kPhysicsMaxParticles = 10000;

// Step types.
inline constexpr int kPhysicsStepBounce = 0;
inline constexpr int kPhysicsStepWrap = 1;
inline constexpr int kPhysicsStepLand = 2;
inline constexpr int kPhysicsStepOrbit = 3;

// Velocity modes: any other value leaves a slot's velocity as it was.
inline constexpr int kPhysicsVelocitySpread = 0;
inline constexpr int kPhysicsVelocityScale = 1;

// The ground height of every cell at start of a cleared grid.
inline constexpr float kPhysicsGroundCleared = -5000.0f;

inline constexpr const char* kPhysicsLogName = "Physics_ParticleSystem.log";

struct SPhysicsParticle {
  BYTE bDead;
  float afPosition[3];
  float afStart[3];
  float afVelocity[3];
  // The system's acceleration y at emission, added to velocity y each step
  // of the bounce and land rules.
  float fGravity;
  // The system's base velocity y at emission, restored on landing.
  float fInitialVy;
};

// Bounds box, in the order min x, max x, min y, max y, min z, max z.
enum EPhysicsBound { kMinX = 0, kMaxX, kMinY, kMaxY, kMinZ, kMaxZ };

struct SPhysicsParticleSystem {
  SPhysicsParticleSystem* pNext;
  SPhysicsParticleSystem* pPrev;
  float fRestitution;
  float* pBounds;  // six floats, owned; null until given
  int iType;
  int iVelocityMode;
  SPhysicsParticle aParticles[kPhysicsMaxParticles];
  DWORD dwLimit;
  DWORD dwCursor;
  DWORD dwSteps;
  float afEmitter[3];
  float afOffset[3];
  float fHalfSize;
  float afVelocity[3];
  int iUserValue;
  float fSpread;
  float afAcceleration[3];
  BYTE bWrapped;
  // Number of the system in creation order (1 for the first); the log names
  // systems by it.
  DWORD dwId;
};

using HPPS = SPhysicsParticleSystem*;

// ---- particle systems -----------------------------------------------------
// Every operation does nothing (and answers 0) for a null handle.

// A zero-filled system with restitution 0.99, limit 10000 and the default
// acceleration, appended to the system list. Throws CXxxException
// 0x80048008 when no memory is left.
HPPS CreatePhysicsParticleSystem();
// Takes the system off the list and frees it with its bounds box.
void DestroyPhysicsParticleSystem(HPPS system);
// Systems in the list, in creation order.
int GetPhysicsParticleSystemCount();
void SetPhysicsParticleType(HPPS system, int type);
void SetPhysicsParticleVelocityMode(HPPS system, int mode);
// limit = n taken unsigned, at most 10000; the cursor is lowered to it.
// A wrapped ring that grows puts its cursor on the first new slot, so that
// the next emissions fill the new slots first. Answers the new limit.
DWORD SetPhysicsParticleLimit(HPPS system, DWORD n);
void SetPhysicsParticleRestitution(HPPS system, float e);
void SetPhysicsParticleUserValue(HPPS system, int value);
void SetPhysicsParticleBounds(HPPS system, float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
void SetPhysicsParticleEmitter(HPPS system, float x, float y, float z, float halfSize);
void SetPhysicsParticleVelocity(HPPS system, float x, float y, float z, float spread);
// As SetPhysicsParticleVelocity, then every slot below the cursor draws a
// new velocity by the velocity mode.
void ResetPhysicsParticleVelocity(HPPS system, float x, float y, float z, float spread);
void SetPhysicsParticleGravity(HPPS system, float x, float y, float z);
void SetPhysicsParticleOffset(HPPS system, float x, float y, float z);
// Emits n particles in the emitter cube.
void EmitPhysicsParticles(HPPS system, DWORD n);
// Emits n particles anywhere in the bounds box; answers the slot after the
// last one written, before any wrap to 0 (0 when nothing was written or
// the system has no box).
DWORD EmitPhysicsParticlesInBounds(HPPS system, DWORD n);
// Emits n particles on the top face of the bounds box (none without one).
void EmitPhysicsParticlesAtTop(HPPS system, DWORD n);
// Live particles: the limit once wrapped, else the cursor.
DWORD GetPhysicsParticleCount(HPPS system);
// Slot i (below 10000) plus the offset; other indices leave the outputs.
void GetPhysicsParticlePosition(HPPS system, DWORD i, float* x, float* y, float* z);
void GetPhysicsParticleStartPosition(HPPS system, DWORD i, float* x, float* y, float* z);
void GetPhysicsParticleVelocity(HPPS system, DWORD i, float* x, float* y, float* z);
void GetPhysicsParticleGravity(HPPS system, float* x, float* y, float* z);
// Steps every system once, in creation order.
void ParticleSystemControlStep();
void ParticleSystemStep(HPPS system);

// ---- global settings and ground ------------------------------------------

// Creates the physics context, seeds the runtime generator with the tick
// count in seconds and switches logging off: 0. 1 when the context exists
// already or cannot be allocated.
int InitPhysics();
// Frees the context, the ground grid and every system and body, and puts
// the global settings back to their values at start (for tests and the
// end of the program).
void ShutdownPhysics();
void SetPhysicsWorldBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
void GetPhysicsWorldBounds(float out[6]);  // min x, min y, min z, max x, max y, max z
void SetPhysicsGravity(float x, float y, float z);
void GetPhysicsGravity(float out[3]);
void SetPhysicsRestThreshold(float x, float y, float z);
void GetPhysicsRestThreshold(float out[3]);
// Frees the previous grid and allocates width x rows cells (contents
// undefined until cleared). A cell size of 0 or below, or an empty grid,
// leaves the ground without grid.
void CreatePhysicsGround(int width, int rows, float cellSize);
void ClearPhysicsGround();
// Stores the height in the clamped cell; nothing without a grid.
void SetPhysicsGroundHeight(int column, int row, float height);
void SetPhysicsGroundMaxStep(float value);
float GetPhysicsGroundMaxStep();
void SetPhysicsGroundRestitution(float value);
float GetPhysicsGroundRestitution();
float GetPhysicsGroundCellSize();
// The grid's height in the clamped cell; 0 without a grid.
float GetPhysicsGroundHeight(int column, int row);
// The cell index of a coordinate: trunc(value x inverse cell size), 0
// without a grid, NaN and out-of-range values clamped into the grid.
int PhysicsGroundCell(float value, bool row);
// The ground's normal at a cell as the bounce builds it: (0, 1, 0) for a
// flat ground or one without grid.
void PhysicsGroundNormal(int column, int row, float out[3]);

// ---- log -----------------------------------------------------------------

// When on is non-zero and differs from the switch, the log file is emptied
// first; then the switch takes the value.
void SetPhysicsLogging(BYTE on);
BYTE IsPhysicsLogging();
// The folder the log file goes into (null or empty: the folder the
// program keeps its log in, else the working folder).
void SetPhysicsLogFolder(const char* folder);
// While logging is on: the formatted text (cut to 4095 characters) and a
// line feed, appended to the log file. Nothing when the file cannot be
// opened.
void LogPhysicsParticles(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- scratch buffer --------------------------------------------------------

// The buffer at *buffer when its usable size is at least size; otherwise
// frees it, allocates a fixed block of size bytes (XxxGlobalAlloc), stores
// it and answers it. Contents are not kept. Throws CXxxException
// 0x80048008 when no memory is left.
void* EnsureGlobalBuffer(void** buffer, std::size_t size);
