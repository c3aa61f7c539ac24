// The recording device's hardware cursor: the calls are logged; the
// surface must be an A8R8G8B8 one.
#include "platform/d3d9/D3D9NullInternal.h"

using NXxxD3DNull::CCall;
using NXxxD3DNull::LoggedObjectId;

// Accepts only a surface whose GetDesc succeeds, in A8R8G8B8, with the hot spot inside it. Nothing
// about the cursor image is kept.
HRESULT CNullDevice::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) {
  CCall call(m_recorded, "IDirect3DDevice9::SetCursorProperties", {hotX, hotY, LoggedObjectId(m_recorded, surface)});
  if (call.Injected()) return call.InjectedResult();
  if (surface == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  D3DSURFACE_DESC desc{};
  // On a 32-pixel-wide surface hotX 31 passes and 32 is refused.
  if (FAILED(surface->GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8 || hotX >= desc.Width ||
      hotY >= desc.Height) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  return call.Finish(D3D_OK);
}

BOOL CNullDevice::ShowCursor(BOOL show) {
  CCall call(m_recorded, "IDirect3DDevice9::ShowCursor", {static_cast<DWORD>(show)});
  const BOOL previous = m_cursorShown;
  // Any nonzero show is stored as TRUE, while the log keeps the argument as it was given.
  m_cursorShown = show ? TRUE : FALSE;
  call.Finish(D3D_OK);
  return previous;
}
