// The graphics result codes of the engine and the small tables that turn
// Direct3D results, colour depths and formats into each other.
#pragma once

#include "core/errors/ResultCodes.h"
#include "platform/d3d9/D3D9Types.h"

inline constexpr DWORD W3_E_DEVICELOST = 0x80049000u;
inline constexpr DWORD W3_E_NODEVICEOBJECT = 0x80049001u;  // a needed device object is missing or cannot be made
inline constexpr DWORD W3_E_D3DCALL = 0x80049002u;         // a Direct3D call failed
inline constexpr DWORD W3_E_NOD3D9 = 0x80049003u;          // Direct3D 9 is not available
inline constexpr DWORD W3_E_OUTOFVIDEOMEMORY = 0x80049004u;
inline constexpr DWORD W3_E_DISPLAYMODE = XXX_E_DISPLAYMODE;  // the display mode or device cannot be created
inline constexpr DWORD W3_E_RESETFAILED = 0x80049006u;
inline constexpr DWORD W3_E_BELOWMINIMUM = 0x8004900Au;  // the graphics card is below the minimum
inline constexpr DWORD W3_E_INVALIDARG = 0x80048002u;

// Folds the Direct3D failures that mean "the call failed" into
// W3_E_D3DCALL and a lost device into W3_E_DEVICELOST; every other value,
// success included, comes back unchanged.
DWORD W3MapD3DError(HRESULT result);

// The engine's result of a Direct3D call: 0x00048000 for any success, else
// W3MapD3DError of the failure.
DWORD W3ResultOf(HRESULT result);

// 15, 16, 24 and 32 bits to X1R5G5B5, R5G6B5, R8G8B8 and X8R8G8B8; 0 for
// any other depth. W3BitDepthOfFormat is the inverse (0 for other formats).
D3DFORMAT W3FormatFromBitDepth(DWORD bits);
DWORD W3BitDepthOfFormat(D3DFORMAT format);
// Bits per pixel of the colour formats the engine reads and writes; 0 for
// the others.
DWORD W3BitsPerPixel(D3DFORMAT format);
// The depth-stencil format of a depth code (one W3_DEPTH_* bit); 0 for any
// other value.
D3DFORMAT W3DepthFormatFromCode(DWORD code);
// A copy of text in a block of the memory control, given back with XxxFree;
// null for null.
char* W3StrDup(const char* text);
