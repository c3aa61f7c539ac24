// The ground marks: "GroundLayer" lays bursts of textured, coloured and
// turned quads flat on the terrain every BoreTime ms, each burst living
// PLifeTime ms; "ULGroundLayer" lays a steady stream of ParticleNum quads
// spread evenly over one life time, with layer-wide values and an extra
// quad born at the current time. Neither keeps particles: each drawing
// recomputes every quad from the clock. Both draw in the ground pass and
// only through world rendering's decal drawer, which the effect carries;
// the drawer's class lives above the particles, so it hands its two entry
// points over once through SParticleGroundQuadSink.
#pragma once

#include <span>

#include "particles/layers/SpriteLayer.h"

class CGroundDecalRenderer;

inline constexpr DWORD kGroundLayerTag = 0x5052544Cu;    // PRTL
inline constexpr DWORD kULGroundLayerTag = 0x50525547u;  // PRUG

// What the ground layers call on the decal drawer: a quad centred at
// (x, z) of the given size and turn (degrees), with the per-draw pass mode,
// the colour and a texture rectangle u0, v0, u1, v1 (null for the whole
// texture); and the drawer's terrain light-map flag.
struct SParticleGroundQuadSink {
  DWORD (*pfnAddQuad)(CGroundDecalRenderer* pRenderer, float x, float y, float z, float width, float depth,
                      DWORD passMode, D3DCOLOR colour, float angle, const float* pTextureRect) = nullptr;
  void (*pfnSetLightMap)(CGroundDecalRenderer* pRenderer, bool on) = nullptr;
};
// Installed by the decal drawer; without it the ground layers draw nothing.
void SetParticleGroundQuadSink(const SParticleGroundQuadSink& sink);
const SParticleGroundQuadSink& GetParticleGroundQuadSink();

std::span<const SLayerParameterInfo> GroundLayerParameters();
std::span<const SLayerParameterInfo> ULGroundLayerParameters();

// Channels already scaled to 0..255, each truncated and held to a byte
// (beyond 255 as 255, negative as 0), packed as ARGB.
D3DCOLOR ParticlePackChannels(float a, float r, float g, float b);

// The owner's heading in degrees from the rotation part of a matrix:
// acos(_11) x 57.295776, negative when _31 <= 0.
float ParticleGroundHeading(const D3DMATRIX& matrix);

class CParticleLayer_GroundLayer : public CParticleSpriteLayer {
 public:
  CParticleLayer_GroundLayer(CParticleEffect* pEffect, const char* pszName);

  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  bool IsSecondPassLayer() const override { return true; }
};

class CParticleLayer_ULGroundLayer : public CParticleSpriteLayer {
 public:
  CParticleLayer_ULGroundLayer(CParticleEffect* pEffect, const char* pszName);

  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  bool IsSecondPassLayer() const override { return true; }
  // "PLifeTime" at (0, 0), truncated, negative as 0.
  DWORD GetLength() const override;
};
