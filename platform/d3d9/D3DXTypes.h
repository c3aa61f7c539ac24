// Result codes and small types that the D3DX utility routines share.
#pragma once

#include "platform/d3d9/D3D9Types.h"

// Data that cannot be read: shader text with errors, an image file that is
// damaged, truncated or of a kind we do not know.
inline constexpr HRESULT D3DXERR_INVALIDDATA = XxxMakeD3DResult(2905);
