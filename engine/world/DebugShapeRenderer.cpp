#include "engine/world/DebugShapeRenderer.h"

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"

CDebugShapeRenderer::~CDebugShapeRenderer() {
  if (m_pTexture != nullptr) m_pTexture->Release();
}

void CDebugShapeRenderer::SetShapes(CW3DebugShape* const shapes[3], CGroundDecalRenderer* decals,
                                    CW3SpriteBatch* sprites) {
  for (int i = 0; i < 3; ++i) m_apShapes[i] = shapes[i];
  m_pDecals = decals;
  m_pSprites = sprites;
}

DWORD CDebugShapeRenderer::LoadTextures(CW3Device* device, CResourceSource* provider, int group) {
  if (m_pTexture != nullptr || device == nullptr) return XXX_OK;
  return device->LoadTexture(&m_pTexture, provider, kDebugShapeTextureName, group, 0, true);
}
