// Bitmaps from the program's resources: RT_BITMAP resources hold PNG (or
// BMP) pictures, the project's own art, indexed by resource id. LoadBitmapA
// makes a 32-bit top-down DIB section of one (its alpha byte 0, as GDI
// bitmaps have it); CreateMappedBitmap also turns the colours of a map
// into others, exactly matching pixels only, as the control kit's image
// strips need.
#pragma once

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

// Null with ERROR_RESOURCE_NAME_NOT_FOUND when there is no such resource,
// ERROR_INVALID_DATA when it holds no picture that can be read.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

struct COLORMAP {
  COLORREF from;
  COLORREF to;
};
// flags: 0 (CMB_MASKED is not offered); a negative count or a null map
// with a count is refused with ERROR_INVALID_PARAMETER.
HBITMAP CreateMappedBitmap(HINSTANCE instance, INT_PTR bitmapId, UINT flags, const COLORMAP* map, int count);
