#include "engine/world/EntityRenderer.h"

#include "engine/world/EntityDrawRules.h"
#include "engine/world/W3Config.h"

DWORD CEntityRenderer::Init(CWorldRenderer* owner) {
  m_pOwner = owner;
  m_iMaskDetail = FogMaskDetail(g_W3Config.FogShaderDetailLevel());
  return 0;
}
