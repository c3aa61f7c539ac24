// The band along a scripted path, "PathLayer": once after compiling, the
// path is sampled (a centre, a half-width across the band and a colour at
// each sample); every drawing shows the window of the path that the layer
// time has reached, MapLength ms of path long, with the texture stretched
// once over it. With PathLoop the window wraps from the path's end to its
// start. The band is placed by its own transform, the dummy and control
// nodes and the placement matrix.
#pragma once

#include <span>
#include <vector>

#include "particles/layers/LayerVertexBuffer.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kPathLayerTag = 0x5052504Cu;  // PRPL
// A path holds at most this many samples; a longer one fails the layer.
inline constexpr UINT kPathLayerMaxSamples = 65536;
// Position, colour and one pair of texture coordinates.
inline constexpr DWORD kPathLayerFvf = 0x142;

std::span<const SLayerParameterInfo> PathLayerParameters();

struct SPathSample {
  float u = 0.0f;
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 halfWidth{0.0f, 0.0f, 0.0f};
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // A, R, G, B
};

// The vertex of the bands and ribbons.
struct SPathVertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(SPathVertex) == 24);

class CParticleLayer_PathLayer : public CParticleSpriteLayer {
 public:
  CParticleLayer_PathLayer(CParticleEffect* pEffect, const char* pszName);
  ~CParticleLayer_PathLayer() override;

  // The strip buffer and the samples, then the texture and the base's work.
  void ReleaseResources() override;
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  // The whole path as a wireframe in its sample colours at that time.
  void DrawPath(bool useTrack, float value) override;
  // Samples the path and makes the strip buffer.
  void OnCompiled() override { BuildPath(); }
  void BuildPath();

  UINT GetSampleCount() const { return m_nSamples; }
  const std::vector<SPathSample>& GetSamples() const { return m_Samples; }
  CLayerVertexBuffer* GetStripBuffer() const { return m_pStrip; }

 private:
  // The band's transform at layer time f: its own, then (when asked) the
  // dummy, the control node and the placement.
  D3DXMATRIX BandTransform(float f, bool withDummy);
  // Writes and draws the samples first .. last with the texture offset o;
  // false when a lock failed.
  bool DrawStrip(UINT first, UINT last, long long offset, long long pathLength, long long mapLength,
                 const float (&colour)[4], float brightness, float opacity, bool sampleColoursOnly);
  void DropPath();

  CLayerVertexBuffer* m_pStrip = nullptr;
  UINT m_nSamples = 0;
  std::vector<SPathSample> m_Samples;
};
