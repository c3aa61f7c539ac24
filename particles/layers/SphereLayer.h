// The swirling bursts "SphereLayer": every "BoreTime" ms a burst of sprites
// that sit on a sphere around the emitter; over its life a sprite goes from
// a start radius and start angles to an end radius while both angles turn,
// so that bursts swirl round or converge on a point. It follows the control
// node by default. Nothing is kept between drawings.
#pragma once

#include <span>

#include "particles/effect/LayerParameter.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kSphereLayerTag = 0x534C4450u;  // SLDP

// The parameter list, in the kind's order.
std::span<const SLayerParameterInfo> SphereLayerParameters();

class CParticleLayer_SphereLayer : public CParticleSpriteLayer {
 public:
  CParticleLayer_SphereLayer(CParticleEffect* pEffect, const char* pszName);

  // "FollowControl" sets the follow-control flag; the rest as the other
  // sprite kinds.
  bool OnParameterBound(int index) override;
  // Draws the sprites of the bursts younger than their life: a counting
  // pass sizes one lock, an emission pass writes the sprites.
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
};
