// The weather emitter: the one way in which the weather code and the map
// environment talk to a physics particle system of rain, snow and the other
// weather layers. Every operation forwards to the emitter's system; some
// values are also kept in the emitter for the weather code.
#pragma once

#include "platform/win32/Win32Types.h"

// The operations of a physics particle system that the emitter uses. The
// particle code implements it; a system holds up to 10000 particles in a
// ring (write position, maximum count, full flag).
class IWeatherParticleSystem {
 public:
  static constexpr int kMaxParticles = 10000;
  // The count a system holds for a requested one: above 9999 it is 10000.
  static constexpr int CapParticleCount(int iCount) { return iCount > kMaxParticles - 1 ? kMaxParticles : iCount; }

  virtual ~IWeatherParticleSystem() = default;
  virtual void Emit(int iCount) = 0;
  // Emits at points of the attached source; nothing without a source.
  virtual void EmitFromSource(int iCount) = 0;
  virtual void EmitFromSourceAtSourceHeight(int iCount) = 0;
  virtual void SetSpawnVector(float x, float y, float z) = 0;
  virtual void SetStepKind(int iKind) = 0;
  virtual void SetVelocityMode(int iMode) = 0;
  // Values above 9999 become 10000; the write position is lowered to the
  // new maximum when it lies above it.
  virtual void SetMaxParticles(int iCount) = 0;
  // The maximum when the ring is full, else the write position.
  virtual int GetParticleCount() const = 0;
  virtual void SetArea(float x, float y, float z) = 0;
  virtual void SetStepParameter(DWORD dwValue) = 0;
  virtual void SetBounds(float a, float b, float c, float d, float e, float f) = 0;
  virtual void SetEmitCentre(float x, float y, float z, float fSpread) = 0;
  virtual void SetVelocity(float x, float y, float z, float fSpread) = 0;
  // Sets the velocity and gives every existing particle a new random one.
  virtual void SetVelocityAndRedraw(float x, float y, float z, float fSpread) = 0;
  virtual void SetSystemFlag(int iValue) = 0;
  virtual void GetParticle(int iIndex, float* pA, float* pB, float* pC) const = 0;
};

// Creates the particle system of a new emitter; null while no particle code
// is installed (the emitter then has no system).
using PFN_CREATEWEATHERSYSTEM = IWeatherParticleSystem* (*)();
extern PFN_CREATEWEATHERSYSTEM g_pfnCreateWeatherParticleSystem;
// Steps every particle system once; null while no particle code is
// installed.
using PFN_STEPWEATHERSYSTEMS = void (*)();
extern PFN_STEPWEATHERSYSTEMS g_pfnStepWeatherParticleSystems;
// Installs both hooks above: defined by the physics particle code
// (particles/physics), which the game links; the weather control calls it
// before it makes its emitters.
void InstallWeatherParticleHooks();

class CW3Texture;

class CWeatherEmitter {
 public:
  static constexpr int kMaxPairs = 12;
  // Tile modes of the drawing (GetTileOffset).
  static constexpr int kPlacementNone = 0;
  static constexpr int kPlacementGrid = 1;
  static constexpr int kPlacementCamera = 2;

  // An emitter with a system from g_pfnCreateWeatherParticleSystem, given an
  // emitter cube of centre (0, 0, 0) and half-size 0, the base velocity
  // (0, 0, 0) with spread 0 and the bounds (0, 0, 0, 0, 0, 0).
  CWeatherEmitter();
  // An emitter that owns the given system (may be null).
  explicit CWeatherEmitter(IWeatherParticleSystem* pSystem);
  CWeatherEmitter(const CWeatherEmitter&) = delete;
  CWeatherEmitter& operator=(const CWeatherEmitter&) = delete;
  ~CWeatherEmitter();

  // Every operation below does nothing (or gives 0) without a system.
  void Emit(int iCount);
  void EmitFromSource(int iCount);
  void EmitFromSourceAtSourceHeight(int iCount);
  // Appends a pair; false when the 12 places are taken (nothing is stored).
  bool AddPair(float a, float b);
  void SetSpawnVector(float x, float y, float z);
  void SetStepKind(int iKind);
  void SetVelocityMode(int iMode);
  void SetMaxParticles(int iCount);
  // Sets the maximum to n (capped at 10000) and tops the system up from its
  // source when that is above the count it had.
  void SetParticleCount(int iCount);
  void SetArea(float x, float y, float z);
  void SetStepParameter(DWORD dwValue);
  void SetBounds(float a, float b, float c, float d, float e, float f);
  void SetEmitCentre(float x, float y, float z, float fSpread);
  void SetAreaAndCount(float x, float y, float z, float fSpread);
  void SetVelocityAndRedraw(float x, float y, float z, float fSpread);
  void SetOffset(float x, float y, float z);
  void SetTriple(short a, short b, short c);
  void SetSystemFlag(int iValue);
  int GetParticleCount() const;
  // Zeros without a system.
  void GetParticle(int iIndex, float* pA, float* pB, float* pC) const;

  IWeatherParticleSystem* GetSystem() const { return m_pSystem; }

  // The count ramp: StartRamp sets the target from the present count, and
  // every UpdateRamp moves the count by the step towards it. UpdateRamp
  // answers 1 when it changed the count.
  void StartRamp(DWORD dwTarget);
  void SetRampStep(float fStep) { m_fRampStep = fStep; }
  BYTE UpdateRamp();
  void SetTexture(CW3Texture* pTexture) { m_pTexture = pTexture; }
  // 0, 1, 2: locks the x, y or z axis of the sprites; other values nothing.
  void SetAxisLock(int iAxis);
  // The offset of tile (i, j, k) around the camera at (fCameraX, fCameraY),
  // by the placement: 0 none; 1 (i Bx + Ox, k Bz + Oy, j By + Oz) with B the
  // bounds maximum and O the tile origin; 2 as 1, less the camera's place
  // within one tile on x and y.
  void GetTileOffset(float fCameraX, float fCameraY, int i, int j, int k, float afOut[3]) const;

  IWeatherParticleSystem* m_pSystem = nullptr;
  int m_iPlacement = kPlacementNone;
  // The alpha of the emitter's particles when they are drawn (the map
  // environment sets it from its weather layers).
  BYTE m_ucAlpha = 255;
  float m_afVelocity[3] = {0.0f, 0.0f, 0.0f};
  float m_afOffset[3] = {0.0f, 0.0f, 0.0f};
  short m_asTriple[3] = {1, 1, 1};
  // In the order first, fourth, second, fifth, third, sixth argument.
  float m_afBounds[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float m_afPairs[kMaxPairs][2] = {};
  BYTE m_ucPairCount = 0;
  const char* m_pszName = "";  // not owned
  BYTE m_ucKind = 0;           // 2 snow, 1 rain
  CW3Texture* m_pTexture = nullptr;
  DWORD m_dwColor = 0;         // lowest byte: the sprites' alpha
  BYTE m_aucAxisLock[3] = {0, 0, 0};
  DWORD m_dwRampTarget = 0;
  BYTE m_ucRampActive = 0;
  float m_fRampCurrent = 0.0f;
  float m_fRampStep = 0.0f;
};

// a - b * floor(a / b): the result has the sign of b.
float FloorMod(float a, float b);
