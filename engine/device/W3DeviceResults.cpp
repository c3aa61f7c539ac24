/*
 * Translates between Direct3D values and the engine's own through fixed tables. W3ResultOf settles
 * success itself and passes failures to W3MapD3DError. The format functions are switches without
 * shared state: a value they do not list gives D3DFMT_UNKNOWN or 0, not an error.
 */
#include "engine/device/W3DeviceResults.h"

#include <cstring>

#include "core/memory/MemoryControl.h"

DWORD W3MapD3DError(HRESULT result) {
  const DWORD code = static_cast<DWORD>(result);
  if (result == D3DERR_DEVICELOST) return W3_E_DEVICELOST;
  // The texture-stage validation errors and the mesh errors of D3DX.
  if ((code >= 0x88760818u && code <= 0x8876081Fu) || code == 0x88760821u || code == 0x88760822u ||
      code == 0x88760826u || code == 0x88760827u || (code >= 0x88760B54u && code <= 0x88760B59u)) {
    return W3_E_D3DCALL;
  }
  if (result == D3DERR_OUTOFVIDEOMEMORY || result == D3DERR_NOTFOUND || result == D3DERR_MOREDATA ||
      result == D3DERR_DEVICENOTRESET || result == D3DERR_NOTAVAILABLE || result == D3DERR_INVALIDDEVICE ||
      result == D3DERR_INVALIDCALL) {
    return W3_E_D3DCALL;
  }
  // E_OUTOFMEMORY (0x8007000E), for one, is in none of the lists above and reaches the caller as
  // it is.
  return code;
}

// Flattens success codes other than zero: S_FALSE (1) gives XXX_OK, while W3MapD3DError(1) would
// give 1.
DWORD W3ResultOf(HRESULT result) { return SUCCEEDED(result) ? XXX_OK : W3MapD3DError(result); }

D3DFORMAT W3FormatFromBitDepth(DWORD bits) {
  switch (bits) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return D3DFMT_R5G6B5;
    case 24:
      return D3DFMT_R8G8B8;
    case 32:
      return D3DFMT_X8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

DWORD W3BitDepthOfFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X1R5G5B5:
      return 15;
    case D3DFMT_R5G6B5:
      return 16;
    case D3DFMT_R8G8B8:
      return 24;
    case D3DFMT_X8R8G8B8:
      return 32;
    default:
      return 0;
  }
}

// Counts storage, not colour depth: X1R5G5B5 is 16 here but 15 in W3BitDepthOfFormat, which also
// gives 0 for formats with alpha.
DWORD W3BitsPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
      return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
      return 16;
    case D3DFMT_R3G3B2:
      return 8;
    default:
      return 0;
  }
}

// A code is a single bit, so a mask of several, such as 1 | 2 = 3, gives D3DFMT_UNKNOWN.
D3DFORMAT W3DepthFormatFromCode(DWORD code) {
  switch (code) {
    case 1:
      return D3DFMT_D32;
    case 2:
      return D3DFMT_D24X8;
    case 4:
      return D3DFMT_D16;
    case 8:
      return D3DFMT_D15S1;
    case 16:
      return D3DFMT_D24S8;
    case 32:
      return D3DFMT_D24X4S4;
    default:
      return D3DFMT_UNKNOWN;
  }
}

char* W3StrDup(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(XxxAlloc(static_cast<DWORD>(length + 1), 0, "", __LINE__, nullptr, nullptr));
  std::memcpy(copy, text, length + 1);
  return copy;
}
