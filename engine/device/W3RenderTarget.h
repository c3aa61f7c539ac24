// A texture that the renderer draws into: a one-level render-target texture
// in the default pool, made current with its own viewport between Begin and
// End, which can put the previous render target, depth surface and
// viewport back. The texture is lost with the device and made again after
// every reset.
#pragma once

#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3Device;

class CW3RenderTarget final : public CW3DeviceResource, public SW3Allocated {
 public:
  CW3RenderTarget() = default;
  // Releases, unregisters and forgets the device.
  ~CW3RenderTarget();

  // Makes the texture and registers with the device; 0x80048002 when the
  // adapter refuses the format as a render-target texture or the texture
  // cannot be made (nothing is registered then).
  DWORD Init(CW3Device* device, UINT width, UINT height, D3DFORMAT format);
  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // Makes the texture render target 0 without a depth surface, with the
  // rectangle as the viewport (depth 0 to 1). With remember the current
  // render target, depth surface and viewport are kept for End. Nothing
  // happens without a texture.
  void Begin(const RECT* viewport, bool remember);
  // Begin with (0, 0, width, height), where 0 stands for the target's own
  // width or height.
  void BeginFull(UINT width, UINT height, bool remember);
  // Puts back what Begin remembered; nothing without that.
  void End();

  IDirect3DTexture9* GetTexture() const { return m_pTexture; }
  IDirect3DSurface9* GetSurface() const { return m_pSurface; }
  UINT GetWidth() const { return m_nWidth; }
  UINT GetHeight() const { return m_nHeight; }
  D3DFORMAT GetFormat() const { return m_Format; }
  bool IsRemembered() const { return m_bRemembered; }

 private:
  void ForgetRemembered();

  IDirect3DSurface9* m_pSavedTarget = nullptr;
  IDirect3DSurface9* m_pSavedDepth = nullptr;
  IDirect3DTexture9* m_pTexture = nullptr;
  IDirect3DSurface9* m_pSurface = nullptr;
  RECT m_SavedViewport{};
  float m_fSavedMinZ = 0.0f;
  float m_fSavedMaxZ = 1.0f;
  bool m_bRemembered = false;
  CW3Device* m_pDevice = nullptr;
  UINT m_nWidth = 0;
  UINT m_nHeight = 0;
  D3DFORMAT m_Format = D3DFMT_UNKNOWN;
  bool m_bRegistered = false;
};
