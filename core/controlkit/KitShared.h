// What the kit's controls share from its start-up: the image strips, the
// checked-background pattern, the button font and the colour chooser's
// surface. Only the kit's own sources include it.
#pragma once

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

struct SWXKitStrip {
  int count = 0;
  int width = 0;
  int height = 0;
};

struct SWXKitShared {
  // The button strips, one bitmap of three bands of the strip's height:
  // normal, disabled (embossed), checked.
  HBITMAP buttonImages = nullptr;
  SWXKitStrip buttonStrip;
  const DWORD* buttonColours = nullptr;  // one an image, or null
  HBITMAP checkedPattern = nullptr;
  HFONT buttonFont = nullptr;
  // The menu strips: two bands, normal and disabled.
  HBITMAP menuImages = nullptr;
  SWXKitStrip menuStrip;
  HBITMAP chooserSurface = nullptr;
  DWORD* chooserBits = nullptr;
  const DWORD* hueTable = nullptr;  // 256 colours, 0x00BBGGRR
};
const SWXKitShared& WXKitShared();

// Band indexes of the button bitmap.
inline constexpr int WX_BAND_NORMAL = 0;
inline constexpr int WX_BAND_DISABLED = 1;
inline constexpr int WX_BAND_CHECKED = 2;
