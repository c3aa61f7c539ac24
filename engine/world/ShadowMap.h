// The shadow map: a square render target the sun's view of the casters is
// drawn into. Its set-up and drawing are filled in by the shadows' drawer;
// here it is made and given its target.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3RenderTarget;

class CShadowMap {
 public:
  explicit CShadowMap(CW3Device* device) : m_pDevice(device) {}
  CShadowMap(const CShadowMap&) = delete;
  CShadowMap& operator=(const CShadowMap&) = delete;
  ~CShadowMap();

  // A square target of the size in R5G6B5, else in the back buffer's
  // format; the last failure's code when neither can be made.
  DWORD Create(UINT size);
  CW3RenderTarget* GetTarget() const { return m_pTarget; }

 private:
  CW3Device* m_pDevice;
  CW3RenderTarget* m_pTarget = nullptr;
};
