// The steady sprite stream "ULDirParticle": instead of bursts it keeps
// "ParticleNum" sprites alive at every moment, born at even intervals of
// "PLifeTime" / "ParticleNum" ms on the layer clock, so that smoke, sparks
// or dust flow without gaps. It also draws in the unlimited play mode,
// follows the effect's track, the ground and the wind, may show one more
// sprite at the emitter, and shows the current frame of an animated
// texture. Nothing is kept between drawings.
#pragma once

#include <span>

#include "particles/effect/LayerParameter.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kULDirParticleTag = 0x554C4450u;  // ULDP

// The parameter list, in the kind's order.
std::span<const SLayerParameterInfo> ULDirParticleParameters();

// The frame of an animated texture that the wall clock shows: 15 frames a
// second of GetTickCount, over all the texture's frames (its first and
// those that follow it; 0 for a single picture).
INT ParticleTextureFrame(CW3Texture* pTexture);

class CParticleLayer_ULDirParticle : public CParticleSpriteLayer {
 public:
  CParticleLayer_ULDirParticle(CParticleEffect* pEffect, const char* pszName);

  // The life of a stream sprite: "PLifeTime" at (0, 0), negative as 0.
  DWORD GetLength() const override;
  // Draws the emitter sprite and the living sprites of the stream at the
  // layer time (plus "StartTime"), one lock for all of them.
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
};
