// A weather particle system that only answers for its particles: every
// setting and emission is taken and ignored. The weather drawer's tests and
// benchmark derive from it and place the particles themselves.
#pragma once

#include "gamedata/tables/WeatherEmitter.h"

class CWeatherParticleStub : public IWeatherParticleSystem {
 public:
  void Emit(int) override {}
  void EmitFromSource(int) override {}
  void EmitFromSourceAtSourceHeight(int) override {}
  void SetSpawnVector(float, float, float) override {}
  void SetStepKind(int) override {}
  void SetVelocityMode(int) override {}
  void SetMaxParticles(int) override {}
  void SetArea(float, float, float) override {}
  void SetStepParameter(DWORD) override {}
  void SetBounds(float, float, float, float, float, float) override {}
  void SetEmitCentre(float, float, float, float) override {}
  void SetVelocity(float, float, float, float) override {}
  void SetVelocityAndRedraw(float, float, float, float) override {}
  void SetSystemFlag(int) override {}
};
