/*
 * Darkens the pixels inside shadow volumes in two steps: count volume faces into the stencil
 * buffer, then blend one black quad where the count is above 0. Nothing here clears the stencil,
 * so it must hold 0 beforehand, and the depth buffer must already contain the scene.
 */
#include "engine/world/StencilShadows.h"

#include "engine/device/W3Device.h"

D3DCOLOR StencilShadowColour(float intensity) {
  // Intensity 0.7 gives 76.5, cut to 76, so the colour is 0x4C000000. The range tests come before
  // the cast because converting an out-of-range float to an integer is undefined.
  const float alpha = (1.0f - intensity) * 255.0f;
  DWORD byte = 0;
  if (alpha >= 255.0f) {
    byte = 255;
  } else if (alpha > 0.0f) {
    byte = static_cast<DWORD>(alpha);
  }
  return byte << 24;
}

bool DrawStencilShadows(CW3Device* device, float intensity, const std::function<bool()>& drawVolumes) {
  if (device == nullptr || !drawVolumes) return false;
  CW3Device& d = *device;
  d.SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  // ZERO and ONE keep the target's colour, so the volumes leave a trace only in the stencil.
  d.SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  d.SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d.SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  // Only faces in front of the scene count. A pixel inside a volume sees its front face (+1) while
  // the back face fails the depth test, leaving 1; a pixel behind the whole volume gets +1 - 1 =
  // 0.
  d.SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESS);
  d.SetRenderStateCached(D3DRS_STENCILMASK, 0xFFFFFFFFu);
  d.SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  d.SetRenderStateCached(D3DRS_STENCILREF, 0);
  d.SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  d.SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  d.SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  d.SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
  d.SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  const bool drawn = drawVolumes();
  if (drawn) {
    // Counting down must come second: DECRSAT stops at 0, so decrements made first would be lost.
    d.SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    d.SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
    drawVolumes();
  }
  d.SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  d.SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  d.SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d.SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  d.SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_LESS);
  if (drawn) {
    // Reference 0 and LESS: the pixels counted above 0.
    const RECT whole{0, 0, d.GetWidth(), d.GetHeight()};
    d.DrawQuad2D(nullptr, &whole, nullptr, nullptr, StencilShadowColour(intensity), 0, 0, 0);
    d.Set3DBlendStates();
  }
  d.SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
  return drawn;
}
