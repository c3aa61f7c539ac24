// The plain sprite emitter "DirParticle": every "BoreTime" ms a burst of
// "ParticleNum" camera-facing quads that live "PLifeTime" ms and move along
// a direction that may turn over their life. Nothing is kept between
// drawings: each one recomputes every living particle from the layer time,
// the expressions and the effect's random table.
#pragma once

#include <span>

#include "particles/effect/LayerParameter.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kDirParticleTag = 0x5052544Cu;  // PRTL

// The parameter list, in the kind's order.
std::span<const SLayerParameterInfo> DirParticleParameters();

class CParticleLayer_DirParticle : public CParticleSpriteLayer {
 public:
  CParticleLayer_DirParticle(CParticleEffect* pEffect, const char* pszName);

  // Draws the living particles of the layer time: a counting pass sizes
  // one lock of the sprite batch, an emission pass writes the sprites.
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  // The emitter's path, its points keyed by their times.
  void DrawPath(bool /*useTrack*/, float /*value*/) override { DrawEmitterPath(true); }
};
