// The sprite emitter for effects that move along a path,
// "TrackedDirParticle": at fixed intervals a burst of camera-facing quads,
// each travelling from the emitter by its own direction over its life.
// With the track in use the emitter sits on the effect's target strip:
// each burst where the strip was at its birth (a trail), or all at the
// strip's current point (moving with it); the sprites may turn with the
// strip. Without the track the placement carries the emitter. Nothing is
// kept between drawings.
#pragma once

#include <span>

#include "particles/effect/LayerParameter.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kTrackedDirParticleTag = 0x5052544Cu;  // PRTL, as the plain emitter

// The parameter list, in the kind's order.
std::span<const SLayerParameterInfo> TrackedDirParticleParameters();

class CParticleLayer_TrackedDirParticle : public CParticleSpriteLayer {
 public:
  CParticleLayer_TrackedDirParticle(CParticleEffect* pEffect, const char* pszName);

  // Draws the living bursts of the layer time: a counting pass sizes one
  // lock (faint sprites and bursts past the strip's end are counted but
  // not drawn), a drawing pass writes the sprites.
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  // The emitter's path, its points evaluated at time 0.
  void DrawPath(bool /*useTrack*/, float /*value*/) override { DrawEmitterPath(false); }
};
