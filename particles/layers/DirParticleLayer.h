// The plain sprite emitter "DirParticle": bursts of camera-facing quads that
// move along a direction. Its 62 parameters are declared here; the kind
// binds the common ones through the layer base.
#pragma once

#include <span>

#include "particles/effect/LayerParameter.h"
#include "particles/layers/ParticleLayer.h"

inline constexpr DWORD kDirParticleTag = 0x5052544Cu;  // PRTL

// The parameter list, in the kind's order.
std::span<const SLayerParameterInfo> DirParticleParameters();

class CParticleLayer_DirParticle : public CParticleLayer {
 public:
  CParticleLayer_DirParticle(CParticleEffect* pEffect, const char* pszName)
      : CParticleLayer(pEffect, pszName, DirParticleParameters(), kDirParticleTag) {}
};
