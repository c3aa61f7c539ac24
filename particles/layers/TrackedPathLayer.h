// The ribbon trail behind a moving effect, "TrackedPathLayer": at each
// drawing the points of the effect's target strip within the last
// MapLength ms become pairs of vertices across the strip's direction,
// turned about it by an angle, their width and colour varying with the
// point's place in the window and its time in the layer. The layer keeps
// a dynamic vertex buffer of its own (512 vertices), which a device reset
// drops and makes again; a longer window is drawn in batches.
#pragma once

#include <span>

#include "particles/layers/PathLayer.h"
#include "particles/layers/SpriteLayer.h"

class CW3VertexRange;

inline constexpr DWORD kTrackedPathLayerTag = 0x50525450u;  // PRTP
inline constexpr UINT kTrackedPathBufferBytes = 0x3000;
inline constexpr UINT kTrackedPathUsage = 520;  // dynamic and write-only

std::span<const SLayerParameterInfo> TrackedPathLayerParameters();

class CParticleLayer_TrackedPathLayer : public CParticleSpriteLayer {
 public:
  CParticleLayer_TrackedPathLayer(CParticleEffect* pEffect, const char* pszName);
  ~CParticleLayer_TrackedPathLayer() override;

  // Drops the buffer.
  void OnDeviceLost() override;
  // Drops the buffer and makes it again: the device's error, else
  // 0x00048000.
  DWORD OnDeviceReset() override;
  // The base's work, then the buffer is made.
  void Attach(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch, CResourceSource* pLoader,
              CResourceSource* pModel) override;
  void ReleaseResources() override;
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;

  CW3VertexRange* GetVertexBuffer() const { return m_pBuffer; }
  // What the last Attach answered.
  DWORD GetAttachResult() const { return m_dwAttachResult; }

 private:
  CW3VertexRange* m_pBuffer = nullptr;
  DWORD m_dwAttachResult = 0;
};
