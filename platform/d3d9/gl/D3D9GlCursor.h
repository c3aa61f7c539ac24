// The OpenGL backend's hardware cursor: an SDL colour cursor made from an
// A8R8G8B8 surface.
#pragma once

#include "platform/d3d9/D3D9Interfaces.h"

// The surface's pixels become the shown SDL cursor (the previous one is
// freed); false when the surface cannot be read or SDL refuses it.
bool XxxGlSetColorCursor(UINT hotX, UINT hotY, IDirect3DSurface9* surface);
void XxxGlShowCursor(BOOL show);
