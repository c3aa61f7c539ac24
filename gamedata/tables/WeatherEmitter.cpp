// The weather emitter.
#include "gamedata/tables/WeatherEmitter.h"

#include <cmath>

// Wraps one owned particle system so that callers need no null check, and keeps bounds, offset,
// velocity and ramp state beside it. GetTileOffset turns the kept bounds and offset into tile
// positions. A ramp runs from StartRamp through repeated UpdateRamp calls into SetParticleCount,
// which sets the maximum and then emits what is lacking. The creation hook must be set before an
// emitter is default-constructed, because it is not looked up again.
PFN_CREATEWEATHERSYSTEM g_pfnCreateWeatherParticleSystem = nullptr;
PFN_STEPWEATHERSYSTEMS g_pfnStepWeatherParticleSystems = nullptr;

CWeatherEmitter::CWeatherEmitter()
    : m_pSystem(g_pfnCreateWeatherParticleSystem != nullptr ? g_pfnCreateWeatherParticleSystem() : nullptr) {
  SetEmitCentre(0.0f, 0.0f, 0.0f, 0.0f);
  SetAreaAndCount(0.0f, 0.0f, 0.0f, 0.0f);
  SetBounds(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

CWeatherEmitter::CWeatherEmitter(IWeatherParticleSystem* pSystem) : m_pSystem(pSystem) {}

// The emitter owns the system, including one passed to the second constructor; copying is deleted,
// so two emitters cannot delete the same system through a copy.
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
  // Read before the maximum changes, since a full ring reports its maximum as its count. With 200
  // particles, a request for 500 emits 300; a request for 100 only lowers the maximum.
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
  // Arguments 1 to 6 are kept as 1, 4, 2, 5, 3, 6, so the odd places hold d, e and f, which
  // GetTileOffset uses as the tile sizes.
  const float kept[6] = {a, d, b, e, c, f};
  for (int i = 0; i < 6; ++i) m_afBounds[i] = kept[i];
}

void CWeatherEmitter::SetEmitCentre(float x, float y, float z, float fSpread) {
  if (m_pSystem != nullptr) m_pSystem->SetEmitCentre(x, y, z, fSpread);
}

// The first three values go to the system as its velocity and are kept; the spread is only passed
// on. Without a system the kept velocity stays unchanged too.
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
  // The last two values change places: (1, 2, 3) is kept as 1, 3, 2.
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

// The ramp steps its own float, seeded here, so steps below 1 add up: from 0 with step 0.4 the
// requested counts are 0, 0, 1.
void CWeatherEmitter::StartRamp(DWORD dwTarget) {
  m_fRampCurrent = static_cast<float>(GetParticleCount());
  m_dwRampTarget = dwTarget;
  m_ucRampActive = 1;
}

BYTE CWeatherEmitter::UpdateRamp() {
  if (m_ucRampActive == 0 || m_pSystem == nullptr) return 0;
  const int count = GetParticleCount();
  const float target = static_cast<float>(m_dwRampTarget);
  // The sign is tested before the cast, because a negative count would turn into a huge DWORD; it
  // is treated as below the target instead.
  if (count >= 0 && static_cast<DWORD>(count) == m_dwRampTarget) return 0;
  if (count < 0 || static_cast<DWORD>(count) < m_dwRampTarget) {
    m_fRampCurrent += m_fRampStep;
    // An overshoot is clamped and ends the ramp: from 90 to 100 with step 8 the value goes 98,
    // then 106 becomes 100. Landing exactly on the target leaves the flag set.
    if (m_fRampCurrent > target) {
      m_fRampCurrent = target;
      m_ucRampActive = 0;
    }
  } else {
    m_fRampCurrent -= m_fRampStep;
    if (m_fRampCurrent < target) {
      m_fRampCurrent = target;
      m_ucRampActive = 0;
    }
  }
  // The count stays within what a system can hold, whatever the step.
  float current = m_fRampCurrent;
  // The negated test also turns a NaN into 0, which matters because converting NaN to int is
  // undefined.
  if (!(current >= 0.0f)) current = 0.0f;
  if (current > static_cast<float>(IWeatherParticleSystem::kMaxParticles))
    current = static_cast<float>(IWeatherParticleSystem::kMaxParticles);
  SetParticleCount(static_cast<int>(current));
  return 1;
}

void CWeatherEmitter::SetAxisLock(int iAxis) {
  if (iAxis >= 0 && iAxis < 3) m_aucAxisLock[iAxis] = 1;
}

void CWeatherEmitter::GetTileOffset(float fCameraX, float fCameraY, int i, int j, int k, float afOut[3]) const {
  afOut[0] = afOut[1] = afOut[2] = 0.0f;
  if (m_iPlacement != kPlacementGrid && m_iPlacement != kPlacementCamera) return;
  const float bx = m_afBounds[1];
  const float by = m_afBounds[3];
  const float bz = m_afBounds[5];
  afOut[0] = static_cast<float>(i) * bx + m_afOffset[0];
  // The second output steps with k and the third with j. With sizes of 10, no offset, i = 1 and k
  // = 2, the first two outputs are 10 and 20; a camera at (23, -4) then takes off 3 and 6, giving
  // 7 and 14.
  afOut[1] = static_cast<float>(k) * bz + m_afOffset[1];
  afOut[2] = static_cast<float>(j) * by + m_afOffset[2];
  if (m_iPlacement != kPlacementCamera) return;
  // A box of no width has no place within it.
  if (bx != 0.0f) afOut[0] -= FloorMod(fCameraX, bx);
  if (bz != 0.0f) afOut[1] -= FloorMod(fCameraY, bz);
}

// Unlike std::fmod, this rounds down for negative values: FloorMod(-4, 10) is 6, not -4, so tiles
// do not jump when the camera crosses zero. A zero b gives NaN, so callers test for it first.
float FloorMod(float a, float b) { return a - b * std::floor(a / b); }
