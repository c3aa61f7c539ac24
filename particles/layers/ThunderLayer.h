// Lightning: "ThunderLayer" draws one textured ribbon along a path the
// script gives as three expressions of a path parameter, in the layer's
// own space placed by its transform, the dummy and control nodes and the
// placement; "TrackedThunderLayer" draws the ribbon along the effect's
// target strip, each stretch between two strip points cut into pieces
// SegmentDist long. Points, widths and the texture column are shaken by
// keyed random values that change every BoreTime ms, so the bolt flickers
// into a new shape a few times a second. Both write their own dynamic
// vertex buffer, made after compiling.
#pragma once

#include <span>

#include "particles/layers/LayerVertexBuffer.h"
#include "particles/layers/SpriteLayer.h"

inline constexpr DWORD kThunderLayerTag = 0x5444504Cu;  // TDPL, both kinds
inline constexpr DWORD kThunderLayerFvf = 0x142;
// The most segments a bolt may ask for; a larger SegmentNum fails the
// layer, which then draws nothing.
inline constexpr LONG kThunderMaxSegments = 8191;
// Pairs of vertices in one batch of the tracked kind.
inline constexpr UINT kTrackedThunderPairs = 40;
// What the lightning layers answer after a device reset.
inline constexpr DWORD kThunderResetResult = 0x00048000u;

std::span<const SLayerParameterInfo> ThunderLayerParameters();
std::span<const SLayerParameterInfo> TrackedThunderLayerParameters();

// The shake time: the render time down to a multiple of bore (at least 1).
LONG ThunderShakeTime(INT time, LONG bore);
// The texture column (u0, u1) of a sheet of n columns for the render
// time's random value.
void ThunderColumn(LONG n, INT time, float* u0, float* u1);

class CParticleLayer_ThunderLayer : public CParticleSpriteLayer {
 public:
  CParticleLayer_ThunderLayer(CParticleEffect* pEffect, const char* pszName);
  ~CParticleLayer_ThunderLayer() override;

  DWORD OnDeviceReset() override { return kThunderResetResult; }
  // The vertex buffer, then the texture and the base's work; P = 0.
  void ReleaseResources() override;
  // P from "SegmentNum" and a buffer of 2P vertices.
  void OnCompiled() override;
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;

  UINT GetPointCount() const { return m_nPoints; }
  CLayerVertexBuffer* GetVertexBuffer() const { return m_pBuffer; }

 private:
  void DropBuffer();

  CLayerVertexBuffer* m_pBuffer = nullptr;
  UINT m_nPoints = 0;
};

class CParticleLayer_TrackedThunderLayer : public CParticleSpriteLayer {
 public:
  CParticleLayer_TrackedThunderLayer(CParticleEffect* pEffect, const char* pszName);
  ~CParticleLayer_TrackedThunderLayer() override;

  DWORD OnDeviceReset() override { return kThunderResetResult; }
  void ReleaseResources() override;
  // A buffer of 40 pairs.
  void OnCompiled() override;
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;

  UINT GetPointCount() const { return m_nPoints; }
  CLayerVertexBuffer* GetVertexBuffer() const { return m_pBuffer; }

 private:
  void DropBuffer();

  CLayerVertexBuffer* m_pBuffer = nullptr;
  UINT m_nPoints = 0;
};
