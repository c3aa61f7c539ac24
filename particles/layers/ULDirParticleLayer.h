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

class CW3LineStrip;

// Where the steady streams put a sprite: with the track on the effect's
// strip (at the strip's point of the sprite's birth, or all at its current
// point), otherwise through the dummy, control and placement matrices. A
// strip of one point gives no frame; its sprites take the placement.
class CParticleStreamPlacer {
 public:
  // The track of this drawing; false when nothing may be drawn (the strip
  // is missing or empty, the stream moves with it and the time is past its
  // end, or there is neither track nor placement).
  bool SetTrack(const CParticleLayer& layer, bool useTrack, bool move, long long trackTime);
  // The node matrices of age 0 of the layers that do not follow the nodes,
  // and the placement (its height dropped when the stream follows the
  // ground).
  void SetNodes(CParticleLayer& layer, const char* pszControlName, bool flatten);
  const D3DXMATRIX* GetPlacement() const { return m_pPlacement; }
  // Carries a sprite born at track time tb and aged age into the world;
  // *scale is the dummy scale that applies to its size (1 without). False
  // when the sprite is hidden (born after the strip's end).
  bool Place(D3DXVECTOR3* P, long long tb, long long age, float* scale);

 private:
  CParticleLayer* m_pLayer = nullptr;
  const CW3LineStrip* m_pStrip = nullptr;  // with at least two points
  bool m_bMove = false;
  long long m_nLastKey = 0;
  D3DXMATRIX m_Moved;
  bool m_bDummySelected = false;
  bool m_bHasDummy = false;
  D3DXMATRIX m_Dummy;
  bool m_bHasControl = false;
  D3DXMATRIX m_Control;
  D3DXMATRIX m_Flattened;
  const D3DXMATRIX* m_pPlacement = nullptr;
};

class CParticleLayer_ULDirParticle : public CParticleSpriteLayer {
 public:
  CParticleLayer_ULDirParticle(CParticleEffect* pEffect, const char* pszName);

  // The life of a stream sprite: "PLifeTime" at (0, 0), negative as 0.
  DWORD GetLength() const override;
  // Draws the emitter sprite and the living sprites of the stream at the
  // layer time (plus "StartTime"), one lock for all of them.
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  // The emitter's path, its points evaluated at time 0.
  void DrawPath(bool /*useTrack*/, float /*value*/) override { DrawEmitterPath(false); }
};
