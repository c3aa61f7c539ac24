// The object emitter, "ObjLayer": at fixed intervals one instance of a 3-D
// object leaves the emitter, travels by its direction over its life and is
// scaled, turned, tinted and animated (30 frames a second from its birth)
// while it lives. Every drawing computes the living instances again from
// their birth times; each is drawn with the object's own drawing, so an
// effect object plays its effect at every instance.
#pragma once

#include <span>

#include "particles/layers/ObjectLayer.h"

inline constexpr DWORD kObjLayerTag = 0x50524F4Cu;  // PROL

std::span<const SLayerParameterInfo> ObjLayerParameters();

class CParticleLayer_ObjLayer : public CParticleObjectLayer {
 public:
  CParticleLayer_ObjLayer(CParticleEffect* pEffect, const char* pszName);

  // The common names; "Object" loads the object, "Animation" finds its
  // animation by the exact name.
  bool OnParameterBound(int index) override;
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  // The emitter's path, its points evaluated at time 0.
  void DrawPath(bool /*useTrack*/, float /*value*/) override { DrawEmitterPath(false); }
};
