// The weather emitter.
#include "gamedata/tables/WeatherEmitter.h"

#include <cmath>

PFN_CREATEWEATHERSYSTEM g_pfnCreateWeatherParticleSystem = nullptr;

CWeatherEmitter::CWeatherEmitter()
    : m_pSystem(g_pfnCreateWeatherParticleSystem != nullptr ? g_pfnCreateWeatherParticleSystem() : nullptr) {}

CWeatherEmitter::CWeatherEmitter(IWeatherParticleSystem* pSystem) : m_pSystem(pSystem) {}

CWeatherEmitter::~CWeatherEmitter() { delete m_pSystem; }

void CWeatherEmitter::Emit(int iCount) {
  if (m_pSystem != nullptr) m_pSystem->Emit(iCount);
}

void CWeatherEmitter::EmitFromSource(int iCount) {
  if (m_pSystem != nullptr) m_pSystem->EmitFromSource(iCount);
}

void CWeatherEmitter::EmitFromSourceAtSourceHeight(int iCount) {
  if (m_pSystem != nullptr) m_pSystem->EmitFromSourceAtSourceHeight(iCount);
}

bool CWeatherEmitter::AddPair(float a, float b) {
  if (m_ucPairCount >= kMaxPairs) return false;
  m_afPairs[m_ucPairCount][0] = a;
  m_afPairs[m_ucPairCount][1] = b;
  ++m_ucPairCount;
  return true;
}

void CWeatherEmitter::SetSpawnVector(float x, float y, float z) {
  if (m_pSystem != nullptr) m_pSystem->SetSpawnVector(x, y, z);
}

void CWeatherEmitter::SetStepKind(int iKind) {
  if (m_pSystem != nullptr) m_pSystem->SetStepKind(iKind);
}

void CWeatherEmitter::SetVelocityMode(int iMode) {
  if (m_pSystem != nullptr) m_pSystem->SetVelocityMode(iMode);
}

void CWeatherEmitter::SetMaxParticles(int iCount) {
  if (m_pSystem != nullptr) m_pSystem->SetMaxParticles(IWeatherParticleSystem::CapParticleCount(iCount));
}

void CWeatherEmitter::SetParticleCount(int iCount) {
  if (m_pSystem == nullptr) return;
  // The system holds at most 10000: more would only overwrite its ring.
  const int count = IWeatherParticleSystem::CapParticleCount(iCount);
  const int before = m_pSystem->GetParticleCount();
  m_pSystem->SetMaxParticles(count);
  if (count > before) m_pSystem->EmitFromSource(count - before);
}

void CWeatherEmitter::SetArea(float x, float y, float z) {
  if (m_pSystem != nullptr) m_pSystem->SetArea(x, y, z);
}

void CWeatherEmitter::SetStepParameter(DWORD dwValue) {
  if (m_pSystem != nullptr) m_pSystem->SetStepParameter(dwValue);
}

void CWeatherEmitter::SetBounds(float a, float b, float c, float d, float e, float f) {
  if (m_pSystem == nullptr) return;
  m_pSystem->SetBounds(a, b, c, d, e, f);
  const float kept[6] = {a, d, b, e, c, f};
  for (int i = 0; i < 6; ++i) m_afBounds[i] = kept[i];
}

void CWeatherEmitter::SetEmitCentre(float x, float y, float z, float fSpread) {
  if (m_pSystem != nullptr) m_pSystem->SetEmitCentre(x, y, z, fSpread);
}

void CWeatherEmitter::SetAreaAndCount(float x, float y, float z, float fSpread) {
  if (m_pSystem == nullptr) return;
  m_pSystem->SetVelocity(x, y, z, fSpread);
  m_afVelocity[0] = x;
  m_afVelocity[1] = y;
  m_afVelocity[2] = z;
}

void CWeatherEmitter::SetVelocityAndRedraw(float x, float y, float z, float fSpread) {
  if (m_pSystem == nullptr) return;
  m_pSystem->SetVelocityAndRedraw(x, y, z, fSpread);
  m_afVelocity[0] = x;
  m_afVelocity[1] = y;
  m_afVelocity[2] = z;
}

void CWeatherEmitter::SetOffset(float x, float y, float z) {
  m_afOffset[0] = x;
  m_afOffset[1] = y;
  m_afOffset[2] = z;
}

void CWeatherEmitter::SetTriple(short a, short b, short c) {
  m_asTriple[0] = a;
  m_asTriple[1] = c;
  m_asTriple[2] = b;
}

void CWeatherEmitter::SetSystemFlag(int iValue) {
  if (m_pSystem != nullptr) m_pSystem->SetSystemFlag(iValue);
}

int CWeatherEmitter::GetParticleCount() const {
  return m_pSystem != nullptr ? m_pSystem->GetParticleCount() : 0;
}

void CWeatherEmitter::GetParticle(int iIndex, float* pA, float* pB, float* pC) const {
  if (m_pSystem != nullptr) {
    m_pSystem->GetParticle(iIndex, pA, pB, pC);
    return;
  }
  if (pA != nullptr) *pA = 0.0f;
  if (pB != nullptr) *pB = 0.0f;
  if (pC != nullptr) *pC = 0.0f;
}

float FloorMod(float a, float b) { return a - b * std::floor(a / b); }
