// The shadow map: a render target the casters are drawn into as the sun
// sees them, white where no shadow falls and the shadow grey where one
// does, then projected onto the ground and the water with multiplying
// blends.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3RenderTarget;
struct IDirect3DTexture9;

// The rows of the bias taking projected positions to texture coordinates.
inline constexpr float kShadowMapBias[4][4] = {
    {0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 1.0f}};

// BeginRender and EndRender without a target.
inline constexpr DWORD kShadowMapNoTarget = 0x80048003u;

class CShadowMap {
 public:
  explicit CShadowMap(CW3Device* device);
  CShadowMap(const CShadowMap&) = delete;
  CShadowMap& operator=(const CShadowMap&) = delete;
  ~CShadowMap();

  // The target of width x height in R5G6B5, else in the back buffer's
  // format, cleared white once. Once made, or on a device that cannot
  // render into textures (no simultaneous render target in its caps), it
  // succeeds without doing anything; when neither format can be made the
  // size stays 0 and the last failure's code is returned.
  DWORD Create(UINT width, UINT height);
  DWORD Create(UINT size) { return Create(size, size); }

  // The sun's camera: an orthographic view of width x height (near 1, far
  // 1000) from target + distance x direction towards target, and the
  // shadow's grey. A size that is not above 0, a distance of 0 or a
  // direction of length 0 (or any value not finite) keeps the last camera
  // and gives 0x80048002.
  DWORD Setup(float targetX, float targetY, float targetZ, float width, float height, float distance,
              float directionX, float directionY, float directionZ, float intensity);

  // Drawing into the map: the sun's camera, the casters' states and light
  // 0 in the shadow grey; EndRender puts everything back. kShadowMapNoTarget
  // without a target.
  DWORD BeginRender();
  DWORD EndRender();

  // The map bound to the stage with multiplying blends, clamped
  // addressing and depth writes off; Unapply puts them back. Without a
  // target neither does anything.
  DWORD Apply(DWORD stage);
  DWORD Unapply();

  bool HasTarget() const { return m_pTarget != nullptr; }
  CW3RenderTarget* GetTarget() const { return m_pTarget; }
  IDirect3DTexture9* GetTexture() const { return m_pTexture; }
  const D3DMATRIX& GetTextureMatrix() const { return m_TextureMatrix; }
  const D3DMATRIX& GetProjection() const { return m_Projection; }
  const D3DMATRIX& GetLightView() const { return m_LightView; }
  UINT GetWidth() const { return m_nWidth; }
  UINT GetHeight() const { return m_nHeight; }
  D3DFORMAT GetFormat() const { return m_Format; }
  float GetIntensity() const { return m_fIntensity; }
  DWORD GetStage() const { return m_dwStage; }

 private:
  D3DMATRIX m_TextureMatrix = {};
  IDirect3DTexture9* m_pTexture = nullptr;
  CW3Device* m_pDevice;
  BYTE m_bCreated = 0;
  UINT m_nWidth = 0;
  UINT m_nHeight = 0;
  DWORD m_dwStage = 0;
  CW3RenderTarget* m_pTarget = nullptr;
  D3DMATRIX m_SavedView = {};
  D3DMATRIX m_SavedProjection = {};
  DWORD m_dwSavedSrcBlend = 0;
  DWORD m_dwSavedDestBlend = 0;
  DWORD m_dwSavedAddressU = 0;
  DWORD m_dwSavedAddressV = 0;
  D3DMATRIX m_SavedTextureTransform = {};
  D3DFORMAT m_Format = D3DFMT_UNKNOWN;
  D3DMATRIX m_Projection = {};
  D3DMATRIX m_LightView = {};
  D3DLIGHT9 m_SavedLight = {};
  float m_fIntensity = 0.7f;
  bool m_bApplied = false;
};
