#include "particles/effect/ParticleEffect.h"

#include <cmath>
#include <cstring>

#include "engine/device/W3Device.h"
#include "particles/effect/PmsCompiler.h"
#include "particles/layers/ParticleLayer.h"

CParticleEffect::CParticleEffect() { D3DXMatrixIdentity(&m_EffectMatrix); }

CParticleEffect::~CParticleEffect() { Clear(); }

void CParticleEffect::Bind(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch, CResourceSource* pFallback,
                           CResourceSource* pMain, INT_PTR group) {
  m_pDevice = pDevice;
  m_pSpriteBatch = pSpriteBatch;
  m_pFallback = pFallback;
  m_pMain = pMain;
  m_Group = group;
  for (CParticleLayer* layer : m_Layers) layer->Attach(pDevice, pSpriteBatch, pFallback, pMain);
}

CParticleLayer* CParticleEffect::GetLayer(int iLayer) const {
  return iLayer >= 0 && iLayer < GetLayerCount() ? m_Layers[static_cast<std::size_t>(iLayer)] : nullptr;
}

CW3Object* CParticleEffect::GetLayerObject(int iLayer) const {
  const CParticleLayer* layer = GetLayer(iLayer);
  return layer != nullptr ? layer->GetObject() : nullptr;
}

void CParticleEffect::AddLayer(CParticleLayer* pLayer) {
  if (pLayer == nullptr) return;
  pLayer->Attach(m_pDevice, m_pSpriteBatch, m_pFallback, m_pMain);
  m_Layers.push_back(pLayer);
  if (pLayer->IsSecondPassLayer()) ++m_nGroundLayers;
}

void CParticleEffect::ClearLayers() {
  for (CParticleLayer* layer : m_Layers) {
    layer->ReleaseResources();
    delete layer;
  }
  m_Layers.clear();
  m_nGroundLayers = 0;
}

void CParticleEffect::RebindParameters(CPmsNode* pOld, CPmsNode* pNew) {
  for (CParticleLayer* layer : m_Layers) layer->RebindNode(pOld, pNew);
  m_Track.RebindNode(pOld, pNew);
}

void CParticleEffect::SetWindParam(bool on) {
  m_bUseWind = on;
  for (CParticleLayer* layer : m_Layers) layer->SetUseWind(on);
}

void CParticleEffect::Clear() {
  m_strName = "";
  m_Script.clear();
  m_nTime = 0;
  m_strCompiledDummyName.clear();
  m_bUseTrack = false;
  m_bUseWind = false;
  // Layers are bound to nodes, and curve nodes point at curves without owning them: both go together.
  ClearLayers();
  m_Track.Clear();
  m_Curves.Clear();
  m_Nodes.Clear();
}

DWORD CParticleEffect::Load(const void* pData, UINT uSize, const char* pszName) {
  Clear();
  const BYTE* bytes = static_cast<const BYTE*>(pData);
  if (bytes == nullptr || uSize < 8 || EffectChunkWord(bytes) != PARTICLE_TAG_EFFECT) {
    return static_cast<DWORD>(E_FAIL);
  }
  m_strName = pszName != nullptr ? pszName : "";
  // The chunks end where the 'EFX ' size or the data ends, whichever is first.
  const std::size_t available = uSize - 8u;
  const std::size_t declared = EffectChunkWord(bytes + 4);
  CEffectChunkWalk walk(bytes + 8, declared < available ? declared : available);
  DWORD tag = 0;
  const BYTE* payload = nullptr;
  std::size_t size = 0;
  while (walk.Next(&tag, &payload, &size)) {
    if (tag == PARTICLE_TAG_SCRIPT && size != 0) {
      m_Script.assign(payload, payload + size);
      m_Script.push_back('\0');
    } else if (tag == PARTICLE_TAG_CURVES) {
      m_Curves.Load(payload, size);
    }
  }
  // A script with errors leaves an effect without layers; the load stands.
  g_PmsCompiler.Compile(this);
  return 0;
}

INT CParticleEffect::SetTime(INT nFrame, INT nMilliseconds) {
  m_nWallTime = nMilliseconds;
  // The products are taken exactly from the single-precision factors: 5000 ms
  // is frame 149, just below 150.
  m_nWallFrames = static_cast<INT>(static_cast<double>(nMilliseconds) * static_cast<double>(0.03f));
  if (m_dwLength == 0) {
    m_nTime = nMilliseconds;
    m_nFrame = m_nWallFrames;
  } else {
    m_nFrame = nFrame;
    m_nTime = static_cast<INT>(static_cast<double>(nFrame) * static_cast<double>(33.333332f));
  }
  return m_nTime;
}

void CParticleEffect::SetTransform(const D3DMATRIX* pWorld) {
  m_pCallerMatrix = pWorld;
  if (pWorld == nullptr) return;
  D3DXMatrixIdentity(&m_EffectMatrix);
  const float rows[3][3] = {{pWorld->_11, pWorld->_12, pWorld->_13},
                            {pWorld->_21, pWorld->_22, pWorld->_23},
                            {pWorld->_31, pWorld->_32, pWorld->_33}};
  m_EffectMatrix._11 = std::sqrt(rows[0][0] * rows[0][0] + rows[0][1] * rows[0][1] + rows[0][2] * rows[0][2]);
  m_EffectMatrix._22 = std::sqrt(rows[1][0] * rows[1][0] + rows[1][1] * rows[1][1] + rows[1][2] * rows[1][2]);
  m_EffectMatrix._33 = std::sqrt(rows[2][0] * rows[2][0] + rows[2][1] * rows[2][1] + rows[2][2] * rows[2][2]);
  m_EffectMatrix._41 = pWorld->_41;
  m_EffectMatrix._42 = pWorld->_42;
  m_EffectMatrix._43 = pWorld->_43;
  m_EffectMatrix._44 = 1.0f;
}

DWORD CParticleEffect::Update(const D3DMATRIX* pWorld, DWORD /*dwValue*/) {
  if (m_pDevice != nullptr && pWorld != nullptr) m_pDevice->SetTransformCached(D3DTS_WORLD, pWorld);
  SetTransform(pWorld);
  return 0;
}

void CParticleEffect::Render(const D3DMATRIX* pWorld, D3DCOLOR /*colour*/, float /*fB*/, float /*fC*/) {
  if (m_pDevice == nullptr) {
    SetTransform(pWorld);
    return;
  }
  m_pDevice->Set3DBlendStates();
  DWORD stencil = 0;
  m_pDevice->GetRenderStateCached(D3DRS_STENCILENABLE, &stencil);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
  if (pWorld != nullptr) m_pDevice->SetTransformCached(D3DTS_WORLD, pWorld);
  SetTransform(pWorld);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, stencil);
}

void CParticleEffect::SetFog(const SW3FogParams* pFog) {
  if (pFog != nullptr) {
    m_Fog = *pFog;
  } else {
    m_Fog.iEnabled = 0;
  }
}
