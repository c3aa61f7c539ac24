#include "engine/objects/W3Material.h"

CW3Material::CW3Material(const CW3Material& other) { *this = other; }

CW3Material& CW3Material::operator=(const CW3Material& other) {
  if (this == &other) return *this;
  m_dwFlags = other.m_dwFlags;
  m_iLayerCount = other.m_iLayerCount;
  for (int i = 0; i < W3_MAX_MATERIAL_LAYERS; ++i) m_Layers[i] = other.m_Layers[i];
  m_dwTextureFactorMode = other.m_dwTextureFactorMode;
  m_dwTextureFactor = other.m_dwTextureFactor;
  m_dwSourceBlend = other.m_dwSourceBlend;
  m_dwDestBlend = other.m_dwDestBlend;
  m_dwBlendOp = other.m_dwBlendOp;
  m_bObjectShading = other.m_bObjectShading;
  m_pFallback = other.m_pFallback ? std::make_unique<CW3Material>(*other.m_pFallback) : nullptr;
  m_iShadowMapLayer = other.m_iShadowMapLayer;
  m_iFogMapLayer = other.m_iFogMapLayer;
  m_pShaderEntry = other.m_pShaderEntry;
  m_bHardAlpha = other.m_bHardAlpha;
  return *this;
}
