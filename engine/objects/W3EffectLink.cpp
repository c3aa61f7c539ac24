/*
 * Forwards loading, time and the three kinds of drawing to one owned particle effect, and does
 * nothing or returns 0 while there is none. The ground-decal drawer is shared by all links and
 * handed to the effect anew on each normal draw.
 */
#include "engine/objects/W3EffectLink.h"

#include <bit>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/W3Object.h"
#include "particles/effect/ParticleEffect.h"

CW3EffectLink::CW3EffectLink(CW3Object* pOwner) : m_pOwner(pOwner) {}

// Defaulted here and not in the header, where CParticleEffect is only declared and unique_ptr
// could not delete it.
CW3EffectLink::~CW3EffectLink() = default;

bool CW3EffectLink::IsEffectData(const void* pData, UINT uSize) {
  if (pData == nullptr || uSize < 4) return false;
  const BYTE* p = static_cast<const BYTE*>(pData);
  // Built byte by byte, so the data needs no alignment: 20 58 46 45 gives 0x45465820.
  const DWORD tag = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
                    (static_cast<DWORD>(p[3]) << 24);
  return tag == W3_EFFECT_FILE_TAG;
}

DWORD CW3EffectLink::Load(CW3Device* pDevice, CResourceSource* pFallback, CResourceSource* pMain, const void* pData,
                          UINT uSize, const char* pszName, INT_PTR group) {
  m_pEffect = std::make_unique<CParticleEffect>();
  m_pDevice = pDevice;
  m_pEffect->Bind(pDevice, pDevice != nullptr ? pDevice->GetSpriteBatch() : nullptr, pFallback, pMain, group);
  try {
    const DWORD loaded = m_pEffect->Load(pData, uSize, pszName);
    // Any success code of the effect is folded into XXX_OK.
    return XxxFailed(loaded) ? loaded : XXX_OK;
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}

void CW3EffectLink::Release() { m_pEffect.reset(); }

INT CW3EffectLink::SetTime(INT nFrame, INT nMilliseconds) {
  return m_pEffect != nullptr ? m_pEffect->SetTime(nFrame, nMilliseconds) : 0;
}

namespace {
// Borrowed, not owned: whoever sets it must clear it before the drawer dies.
CGroundDecalRenderer* g_pEffectGroundDecals = nullptr;
}  // namespace

void CW3EffectLink::SetGroundDecals(CGroundDecalRenderer* pDecals) { g_pEffectGroundDecals = pDecals; }

CGroundDecalRenderer* CW3EffectLink::GetGroundDecals() { return g_pEffectGroundDecals; }

void CW3EffectLink::Draw(const D3DMATRIX* pWorld, D3DCOLOR colour, float fB, float fC) {
  if (m_pEffect == nullptr) return;
  m_pEffect->SetGroundDecalRenderer(g_pEffectGroundDecals);
  CW3SpriteBatch* batch = m_pDevice != nullptr ? m_pDevice->GetSpriteBatch() : nullptr;
  const SW3FogParams& fog = m_pOwner->GetFog();
  // Remembered in a flag so that the fog is taken back only if it was lent here.
  const bool bLent = batch != nullptr && fog.iEnabled != 0;
  if (bLent) batch->SetFog(&fog);
  m_pEffect->Render(pWorld, colour, fB, fC);
  if (bLent) batch->SetFog(nullptr);
}

void CW3EffectLink::DrawShadow(const D3DMATRIX* pWorld, float fShade) {
  if (m_pEffect == nullptr) return;
  m_pEffect->SetTransform(pWorld);
  m_pEffect->SetTargetObject(nullptr);
  // The bits are carried over, not the value: 1.0f arrives as 0x3F800000, while a plain conversion
  // would turn 0.5f into 0.
  m_pEffect->Update(pWorld, std::bit_cast<DWORD>(fShade));
}

void CW3EffectLink::DrawShadowMap(const D3DMATRIX* pWorld) {
  if (m_pEffect == nullptr) return;
  m_pEffect->SetTransform(pWorld);
  m_pEffect->SetTargetObject(nullptr);
}
