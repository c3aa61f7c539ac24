// The sprite explosions "Explosion": every "EmitTime" ms one explosion sends
// out "DirNum" rays; along each ray "ParticleNum" sprites are released one
// every "BoreTime" ms, each living "PLifeTime" ms while it moves outwards
// and up or down. Like the plain emitter it keeps nothing between drawings.
#pragma once

#include <span>

#include "particles/effect/LayerParameter.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kExplosionTag = 0x4558504Cu;  // EXPL

// The parameter list, in the kind's order.
std::span<const SLayerParameterInfo> ExplosionParameters();

class CParticleLayer_Explosion : public CParticleSpriteLayer {
 public:
  CParticleLayer_Explosion(CParticleEffect* pEffect, const char* pszName);

  // Draws the living sprites of the layer time: a counting pass sizes one
  // lock of the sprite batch, an emission pass writes the sprites.
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
};
