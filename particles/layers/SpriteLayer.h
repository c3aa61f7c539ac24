// What the sprite kinds of particle layers share: the texture named by the
// "Texture" parameter, the frames of a texture sheet, the packed sprite
// colour, the quick length of a direction, and the writer that carries one
// drawing's sprites into the device's sprite batch through as few locks as
// the batch allows. A drawing walks a bounded number of bursts and writes a
// bounded number of sprites, so hostile numbers in a script cannot make it
// endless; the cut is the same in every frame and logged once per layer.
#pragma once

#include <span>

#include "particles/layers/ParticleLayer.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/D3DXMath.h"

class CW3Texture;

// The most bursts (or explosions) one drawing of a layer walks, and the
// most sprites it visits and writes.
inline constexpr LONG kParticleMaxBursts = 100000;
inline constexpr LONG kParticleMaxSprites = 262144;

// A value truncated towards zero (the system's checked conversion).
LONG ParticleTruncated(float value);
// Negative factors count as 0.
inline float ParticleNotNegative(float value) { return value < 0.0f ? 0.0f : value; }
// A count: truncated, negative as 0.
inline LONG ParticleCount(float value) {
  const LONG n = ParticleTruncated(value);
  return n < 0 ? 0 : n;
}

// The square root by halving the exponent of the float's bits.
float ParticleFastLength(float squared);
// Factors limited to 0..1 and packed as ARGB bytes (each truncated).
D3DCOLOR ParticleSpriteColour(float a, float r, float g, float b);
// A point carried by a matrix (dummy, control or placement).
inline D3DXVECTOR3 ParticlePlaced(const D3DXVECTOR3& at, const D3DXMATRIX& matrix) {
  D3DXVECTOR3 placed;
  D3DXVec3TransformCoord(&placed, &at, &matrix);
  return placed;
}

// The frames of a texture sheet: hdiv across, vdiv down (0 counts as 1).
struct SParticleSheet {
  LONG hdiv = 1;
  LONG vdiv = 1;
  LONG frames = 1;
  float du = 1.0f;
  float dv = 1.0f;

  // From the layer's two parameters at (0, 0).
  void Read(const CParticleLayer& layer, int hIndex, int vIndex);
  // The texture rectangle of the frame a key chooses (nothing for a single
  // frame).
  void Apply(CW3SpriteBatch* pBatch, LONG frameKey) const;
};

class CParticleSpriteLayer : public CParticleLayer {
 public:
  CParticleSpriteLayer(CParticleEffect* pEffect, const char* pszName, std::span<const SLayerParameterInfo> params,
                       DWORD dwTypeTag, int textureIndex);
  ~CParticleSpriteLayer() override;

  // The texture first, then the base's work.
  void ReleaseResources() override;
  // The common names as the base does; the texture parameter loads the
  // texture by its text (false when that fails).
  bool OnParameterBound(int index) override;

  CW3Texture* GetTexture() const { return m_pTexture; }
  // Three parameters in a row, evaluated in their order (their "rnd"
  // draws follow one another).
  D3DXVECTOR3 GetParam3(int first, float x, LONG t) const;
  // The first parameter's value times the second's, evaluated in that order.
  float GetParamProduct(int first, int second, float x, LONG t) const;
  // Whether the per-draw settings say this is the filtered ground pass.
  bool IsGroundPass() const;
  // The emitter's path, a debugging aid: Length div 50 + 1 points of
  // ("EPosX", "EPosY", "EPosZ") at x = 0, 50 / Length, ... (limited to 1),
  // evaluated with t = truncate(Length x x) when keyed by time, else 0,
  // drawn unlit and untextured as a line strip from memory (at most
  // kParticleMaxBursts points). Lighting and the vertex format come back.
  void DrawEmitterPath(bool keyedByTime);

 protected:
  // Logs, once for this layer, that a drawing was cut at a limit.
  void NoteCut(const char* pszWhat);
  // Where a burst born at s stands along the layer (0 for a layer of no
  // length), and whether it comes after the stop of a layer that dies
  // with its last burst.
  float BurstProgress(long long s) const;
  bool BurstPastStop(long long s) const;
  // The dummy a drawing carries its sprites by: read once at the start
  // when the layer does not follow it, else for each burst at its age.
  struct SSpriteDummy {
    bool bSelected = false;
    bool bFixed = false;
    D3DXMATRIX Fixed;
  };
  SSpriteDummy ReadDummy();
  // A burst's dummy matrix; false when the burst has none.
  bool BurstDummy(const SSpriteDummy& dummy, INT age, D3DXMATRIX* pOut);
  // A drawing's counted total held to kParticleMaxSprites (the cut noted).
  LONG HoldToMaxSprites(long long total);
  // Counts one more sprite visited; false, the cut noted, once the limit
  // is reached.
  bool VisitSprite(LONG* pVisited);
  // The states of a sprite drawing (no lighting, no depth writes, both
  // faces, the layer's blend and texture), and back to the usual ones.
  void BeginSpriteStates();
  void EndSpriteStates();

  CW3Texture* m_pTexture = nullptr;
  int m_iTextureParam;
  bool m_bCutLogged = false;
};

// One drawing's sprites into the sprite batch: one lock for the counted
// total; when the locked room is used up the sprites are drawn and the rest
// locked again. Once the batch grants nothing the drawing ends.
class CParticleSpriteWriter {
 public:
  CParticleSpriteWriter(CW3SpriteBatch* pBatch, LONG total) : m_pBatch(pBatch), m_nTotal(total) {}
  // Closes an open lock; a device failure while unwinding is not passed on.
  ~CParticleSpriteWriter();
  CParticleSpriteWriter(const CParticleSpriteWriter&) = delete;
  CParticleSpriteWriter& operator=(const CParticleSpriteWriter&) = delete;

  // The first lock; false when nothing is granted.
  bool Begin();
  // Writes one sprite; false when the drawing must end (the total written,
  // or no more room granted).
  bool Add(const D3DVECTOR& centre);
  // The same, with the sheet's frame for the key, the size, the turn and
  // the colour set first.
  bool Add(const SParticleSheet& sheet, LONG frameKey, const D3DVECTOR& centre, float width, float height,
           const float (&angles)[3], D3DCOLOR colour);
  // Draws what is pending and closes the lock.
  void Finish();
  LONG GetWritten() const { return m_nWritten; }

 private:
  bool Lock(LONG quads);

  CW3SpriteBatch* m_pBatch;
  LONG m_nTotal;
  LONG m_nWritten = 0;
  LONG m_nGranted = 0;  // of the open lock
  LONG m_nInLock = 0;
  bool m_bOpen = false;
  bool m_bEnded = false;
};
