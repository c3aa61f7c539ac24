// The weather emitters' particle systems.
#include "particles/physics/WeatherParticleSystem.h"

#include <bit>

namespace {

// Counts arrive as signed values: a negative one emits nothing.
inline DWORD WeatherEmitCount(int iCount) { return iCount > 0 ? static_cast<DWORD>(iCount) : 0; }

// Has the plain function type the hook pointer needs. The caller owns the new adapter, and the
// virtual destructor lets it be deleted through the interface.
IWeatherParticleSystem* CreateWeatherPhysicsSystem() { return new CWeatherParticleSystem(); }

}  // namespace

// When no memory is left the creation throws, so a constructed adapter has a system.
CWeatherParticleSystem::CWeatherParticleSystem() : m_hSystem(CreatePhysicsParticleSystem()) {}

CWeatherParticleSystem::~CWeatherParticleSystem() { DestroyPhysicsParticleSystem(m_hSystem); }

void CWeatherParticleSystem::Emit(int iCount) { EmitPhysicsParticles(m_hSystem, WeatherEmitCount(iCount)); }

void CWeatherParticleSystem::EmitFromSource(int iCount) {
  (void)EmitPhysicsParticlesInBounds(m_hSystem, WeatherEmitCount(iCount));
}

void CWeatherParticleSystem::EmitFromSourceAtSourceHeight(int iCount) {
  // Only x and z are drawn here; y is the box's max y.
  EmitPhysicsParticlesAtTop(m_hSystem, WeatherEmitCount(iCount));
}

void CWeatherParticleSystem::SetSpawnVector(float x, float y, float z) { SetPhysicsParticleOffset(m_hSystem, x, y, z); }

void CWeatherParticleSystem::SetStepKind(int iKind) { SetPhysicsParticleType(m_hSystem, iKind); }

void CWeatherParticleSystem::SetVelocityMode(int iMode) { SetPhysicsParticleVelocityMode(m_hSystem, iMode); }

// A negative count becomes limit 0, and 20000 is held to 10000. The limit actually taken is
// dropped.
void CWeatherParticleSystem::SetMaxParticles(int iCount) {
  (void)SetPhysicsParticleLimit(m_hSystem, WeatherEmitCount(iCount));
}

int CWeatherParticleSystem::GetParticleCount() const { return static_cast<int>(GetPhysicsParticleCount(m_hSystem)); }

// A particle copies the y part when it is emitted, so those already in flight keep their old
// gravity.
void CWeatherParticleSystem::SetArea(float x, float y, float z) { SetPhysicsParticleGravity(m_hSystem, x, y, z); }

void CWeatherParticleSystem::SetStepParameter(DWORD dwValue) {
  // Takes the bits as they are: 0x3F800000 gives 1.0, where a numeric conversion would give
  // 1065353216.
  SetPhysicsParticleRestitution(m_hSystem, std::bit_cast<float>(dwValue));
}

void CWeatherParticleSystem::SetBounds(float a, float b, float c, float d, float e, float f) {
  SetPhysicsParticleBounds(m_hSystem, a, b, c, d, e, f);
}

void CWeatherParticleSystem::SetEmitCentre(float x, float y, float z, float fSpread) {
  // Here fSpread is the half-size of the emitter cube, not a velocity spread.
  SetPhysicsParticleEmitter(m_hSystem, x, y, z, fSpread);
}

void CWeatherParticleSystem::SetVelocity(float x, float y, float z, float fSpread) {
  SetPhysicsParticleVelocity(m_hSystem, x, y, z, fSpread);
}

void CWeatherParticleSystem::SetVelocityAndRedraw(float x, float y, float z, float fSpread) {
  ResetPhysicsParticleVelocity(m_hSystem, x, y, z, fSpread);
}

void CWeatherParticleSystem::SetSystemFlag(int iValue) { SetPhysicsParticleUserValue(m_hSystem, iValue); }

void CWeatherParticleSystem::GetParticle(int iIndex, float* pA, float* pB, float* pC) const {
  // Checked before the cast, which would turn -1 into 4294967295. The outputs keep their values.
  if (iIndex < 0) return;
  GetPhysicsParticlePosition(m_hSystem, static_cast<DWORD>(iIndex), pA, pB, pC);
}

void InstallWeatherParticleHooks() {
  // Emitters made before this assignment do not get an adapter from it.
  g_pfnCreateWeatherParticleSystem = &CreateWeatherPhysicsSystem;
  g_pfnStepWeatherParticleSystems = &ParticleSystemControlStep;
}
