// The second steady stream "ULDirParticle2": "ParticleNum" sprites alive
// at even spacing over "LifeTime" ms, the stream full from the first
// moment, without a sprite at the emitter. Its values come in three levels
// that multiply or add: G for the layer, E for a sprite's emitter values at
// its birth, plain names for the sprite over its life. Sprites may turn
// around the layer origin, and "MapIndex" can fix the sheet frame.
#pragma once

#include <span>

#include "particles/effect/LayerParameter.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kULDirParticle2Tag = 0x50525544u;  // PRUD

// The parameter list, in the kind's order.
std::span<const SLayerParameterInfo> ULDirParticle2Parameters();

class CParticleLayer_ULDirParticle2 : public CParticleSpriteLayer {
 public:
  CParticleLayer_ULDirParticle2(CParticleEffect* pEffect, const char* pszName);

  // "LifeTime" at (0, 0), negative as 0.
  DWORD GetLength() const override;
  // Draws the living sprites of the stream at the clock plus "StartTime".
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
};
