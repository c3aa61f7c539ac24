// What the world renderer reads of the map environment: its groups one by
// one, the fixed values it falls back on, and the weather layers handed to
// the weather's emitters.
#include <cmath>

#include "gamedata/tables/WeatherEmitter.h"
#include "world/map/MapEnvironment.h"

namespace {

// The small downward areas the environment gives its emitters.
constexpr float kMapEnvWeatherFirstArea = -0.001f;
constexpr float kMapEnvWeatherOtherArea = -0.03f;

// alpha x 255 truncated; a value from a file outside 0..1 (or not a
// number) keeps to the byte's range.
BYTE MapEnvWeatherAlpha(float alpha) {
  const float v = alpha * 255.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<BYTE>(v);
}

void MapEnvWeatherLayer(CWeatherEmitter* emitter, const SEnvWeatherLayer& layer) {
  emitter->m_ucAlpha = MapEnvWeatherAlpha(layer.fAlpha);
  // The system holds at most 10000 particles; a count from a file beyond
  // the integers is taken as that many.
  const int count = layer.dwCount > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(layer.dwCount);
  emitter->SetParticleCount(count);
}

}  // namespace

void CMapEnvironment::ApplyWeather(CWeatherEmitter* const emitters[4]) {
  UpdateWeather1Blend();
  UpdateWeather23Blend();
  const MapEnvironmentEntry* e = m_pCurrent;
  if (e == nullptr || emitters == nullptr) return;
  if (CWeatherEmitter* first = emitters[0]) {
    first->SetArea(0.0f, 0.0f, kMapEnvWeatherFirstArea);
    MapEnvWeatherLayer(first, e->Layer1);
  }
  if (CWeatherEmitter* second = emitters[1]) {
    second->SetArea(0.0f, 0.0f, kMapEnvWeatherOtherArea);
    second->SetEmitCentre(e->Layer2.fX, e->Layer2.fY, e->Layer2.fZ, e->Layer2.fValue);
    MapEnvWeatherLayer(second, e->Layer2);
  }
  if (CWeatherEmitter* fourth = emitters[3]) {
    fourth->SetArea(0.0f, 0.0f, kMapEnvWeatherOtherArea);
    fourth->SetAreaAndCount(e->Layer3.fX, e->Layer3.fY, e->Layer3.fZ, e->Layer3.fValue);
    MapEnvWeatherLayer(fourth, e->Layer3);
  }
}

const MapEnvironmentEntry* CMapEnvironment::UpdatedGroup(DWORD bit) {
  switch (bit) {
    case kEnvGroupShadow: UpdateScalarBlend(); break;
    case kEnvGroupFactorPair: UpdatePairBlend(); break;
    case kEnvGroupFog: UpdateFogBlend(); break;
    case kEnvGroupFlaggedColor: UpdateFlagColorBlend(); break;
    case kEnvGroupMixed: UpdateMixedBlend(); break;
    case kEnvGroupAmbient: UpdateAmbientBlend(); break;
    case kEnvGroupGroupSet: UpdateGroupSetBlend(); break;
    case kEnvGroupWeather1: UpdateWeather1Blend(); break;
    case kEnvGroupWeather23: UpdateWeather23Blend(); break;
    case kEnvGroupLightSet: UpdateLightBlend(); break;
    case kEnvGroupPhase: UpdatePhase(); break;
    case kEnvGroupSound: UpdateSoundState(); break;
    case kEnvGroupObjectLightSet: UpdateLayerBlend(); break;
    case kEnvGroupBytePair: UpdateBytePairBlend(); break;
    default: return nullptr;
  }
  return m_pTracks != nullptr ? m_pCurrent : nullptr;
}

float EnvShadowBrightness(CMapEnvironment* env) {
  const MapEnvironmentEntry* e = env != nullptr ? env->UpdatedGroup(kEnvGroupShadow) : nullptr;
  return e != nullptr ? e->fShadow : 0.5f;
}

void EnvFactorPair(CMapEnvironment* env, float out[2]) {
  const MapEnvironmentEntry* e = env != nullptr ? env->UpdatedGroup(kEnvGroupFactorPair) : nullptr;
  out[0] = e != nullptr ? e->afFactorPair[0] : 1.0f;
  out[1] = e != nullptr ? e->afFactorPair[1] : 1.0f;
}

void EnvAmbientColor(CMapEnvironment* env, float out[3]) {
  const MapEnvironmentEntry* e = env != nullptr ? env->UpdatedGroup(kEnvGroupAmbient) : nullptr;
  for (int i = 0; i < 3; ++i) out[i] = e != nullptr ? e->afAmbient[i] : 1.0f;
}

LONG EnvPhase(CMapEnvironment* env) {
  const MapEnvironmentEntry* e = env != nullptr ? env->UpdatedGroup(kEnvGroupPhase) : nullptr;
  return e != nullptr ? e->iPhase : -1;
}
