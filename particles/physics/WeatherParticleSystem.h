// The weather emitters' particle systems: each emitter of the game data
// talks to one physics particle system through this adapter.
#pragma once

#include "gamedata/tables/WeatherEmitter.h"
#include "particles/physics/PhysicsParticles.h"

class CWeatherParticleSystem : public IWeatherParticleSystem {
 public:
  // A new system of the physics library.
  CWeatherParticleSystem();
  CWeatherParticleSystem(const CWeatherParticleSystem&) = delete;
  CWeatherParticleSystem& operator=(const CWeatherParticleSystem&) = delete;
  // Takes the system out of the library: it is no longer stepped.
  ~CWeatherParticleSystem() override;

  void Emit(int iCount) override;
  void EmitFromSource(int iCount) override;
  void EmitFromSourceAtSourceHeight(int iCount) override;
  // The offset added to every position read out.
  void SetSpawnVector(float x, float y, float z) override;
  void SetStepKind(int iKind) override;
  void SetVelocityMode(int iMode) override;
  void SetMaxParticles(int iCount) override;
  int GetParticleCount() const override;
  // The acceleration (its y part is the particles' gravity).
  void SetArea(float x, float y, float z) override;
  // The restitution of the bounce, as the 32-bit pattern of a float.
  void SetStepParameter(DWORD dwValue) override;
  // min x, min y, min z, max x, max y, max z.
  void SetBounds(float a, float b, float c, float d, float e, float f) override;
  void SetEmitCentre(float x, float y, float z, float fSpread) override;
  void SetVelocity(float x, float y, float z, float fSpread) override;
  void SetVelocityAndRedraw(float x, float y, float z, float fSpread) override;
  // The system's user value.
  void SetSystemFlag(int iValue) override;
  // The position of slot iIndex.
  void GetParticle(int iIndex, float* pA, float* pB, float* pC) const override;

  HPPS GetHandle() const { return m_hSystem; }

 private:
  HPPS m_hSystem;
};

// Installs the creation hook (every emitter made from now on gets a
// physics particle system) and the step of all systems.
void InstallWeatherParticleHooks();
