// The world renderer's links between screen pixels and world positions:
// the terrain under a screen point, the pixel of a world position, and
// texts and textures drawn there.
#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "gui/GuiText.h"
#include "platform/d3d9/D3DXMath.h"

bool CWorldRenderer::PickTerrain(LONG screenX, LONG screenY, POINT* cellOut, D3DVECTOR* pointOut,
                                 const RECT* viewport, bool roundToVertex, float heightOffset) {
  if (m_pTerrain == nullptr) return false;
  D3DXVECTOR3 hit;
  if (!m_pTerrain->Pick(screenX, screenY, cellOut, &hit, viewport, roundToVertex, heightOffset)) return false;
  if (pointOut != nullptr) *pointOut = hit;
  return true;
}

bool CWorldRenderer::PickTerrainOfMap(CMap* map, LONG screenX, LONG screenY, POINT* cellOut, D3DVECTOR* pointOut,
                                      const RECT* viewport, bool roundToVertex, float heightOffset) {
  if (m_pTerrain == nullptr) return false;
  D3DXVECTOR3 hit;
  if (!m_pTerrain->PickMap(map, screenX, screenY, cellOut, &hit, viewport, roundToVertex, heightOffset)) return false;
  if (pointOut != nullptr) *pointOut = hit;
  return true;
}

void CWorldRenderer::UpdateWorldToScreen() {
  D3DMATRIX view, projection;
  if (XxxFailed(m_pDevice->GetTransformCached(D3DTS_VIEW, &view))) D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&view));
  if (XxxFailed(m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection))) {
    D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&projection));
  }
  const D3DVIEWPORT9& port = m_pDevice->GetD3DViewport();
  const DWORD halfWidth = port.Width >> 1;
  const DWORD halfHeight = port.Height / 2;
  D3DXMATRIX viewport;
  viewport._11 = static_cast<float>(halfWidth);
  viewport._22 = -static_cast<float>(halfHeight);
  viewport._33 = port.MaxZ - port.MinZ;
  viewport._41 = static_cast<float>(port.X + halfWidth);
  viewport._42 = static_cast<float>(port.Y + halfHeight);
  viewport._43 = port.MinZ;
  viewport._44 = 1.0f;
  D3DXMATRIX viewProjection, product;
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  D3DXMatrixMultiply(&product, &viewProjection, &viewport);
  m_WorldToScreen = product;
}

void CWorldRenderer::ProjectToScreen(const D3DVECTOR& p, LONG* xOut, LONG* yOut) const {
  const D3DMATRIX& m = m_WorldToScreen;
  const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
  const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
  const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
  if (xOut != nullptr) *xOut = XxxFloatToInt(x / w);
  if (yOut != nullptr) *yOut = XxxFloatToInt(y / w);
}

DWORD CWorldRenderer::DrawTextAtWorldPos(const D3DVECTOR& position, const char* text, DWORD colour, bool shadow,
                                         bool useGuiFont) {
  if ((colour & 0xFF000000u) == 0) return 0;
  LONG x = 0, y = 0;
  ProjectToScreen(position, &x, &y);
  if (useGuiFont) {
    if (shadow) GuiDrawText(x + 2, y + 2, colour & 0xFF000000u, text, m_pTextFont, -5);
    GuiDrawText(x, y, colour, text, m_pTextFont, -5);
    return XXX_OK;
  }
  CW3DebugFont* font = nullptr;
  const DWORD result = m_pDevice->GetDebugFont(&font);
  if (XxxFailed(result)) return result;
  if (shadow) m_pDevice->DrawDebugText(font, 0, x + 2, y + 2, text, 0xFF000000u, 0, 0, nullptr);
  return m_pDevice->DrawDebugText(font, 0, x, y, text, colour, 0, 0, nullptr);
}

DWORD CWorldRenderer::DrawTextureAtWorldPos(const D3DVECTOR& position, CW3Texture* texture, DWORD colour) {
  LONG x = 0, y = 0;
  ProjectToScreen(position, &x, &y);
  INT width = 0;
  if (texture != nullptr && XxxSucceeded(texture->EnsureLoaded())) width = texture->GetWidth();
  return m_pDevice->DrawQuad2DRotated(texture, POINT{x, y}, 180.0f, static_cast<float>(width) / 2.0f, nullptr, nullptr,
                                      colour, 0, 0, 0);
}
