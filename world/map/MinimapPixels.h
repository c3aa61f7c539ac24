// Pixels of the minimap's pictures in the Direct3D pixel formats: bytes per
// pixel, one writer and one reader per format, and the texel readers of
// DXT1 and DXT3 pictures. Colours are 0xAARRGGBB words.
#pragma once

#include "platform/win32/Win32Types.h"

// Bytes per pixel of a format: 3 for 20; 4 for 21, 22; 2 for 23 to 26, 29,
// 30, 40; 1 for 27, 28, 41; 0 for any other.
DWORD MinimapBytesPerPixel(DWORD format);

// Writes a colour as one pixel of the format; false (nothing written) for a
// format without a writer.
bool MinimapWritePixel(DWORD format, BYTE* pixel, DWORD color);
// Reads one pixel of the format; false (*color untouched) for a format
// without a reader.
bool MinimapReadPixel(DWORD format, const BYTE* pixel, DWORD* color);

// The four-colour form of a DXT colour block (c0, c1 in R5G6B5, then 32
// bits of 2-bit codes, row by row, low bits first): the colour of texel
// (x & 3, y & 3), opaque.
DWORD MinimapDxtColorTexel(const BYTE* block, LONG x, LONG y);

// A picture as it is read: its pixels and how many bytes they hold, its
// size, the bytes from one row (one row of 4 x 4 blocks for DXT1 and DXT3)
// to the next, and its format.
struct SMinimapTexels {
  const BYTE* pBits = nullptr;
  DWORD dwSize = 0;
  LONG iWidth = 0;
  LONG iHeight = 0;
  LONG iPitch = 0;
  DWORD dwFormat = 0;
};

// The texel (x, y) of a picture in any format with a reader, DXT1 or DXT3;
// 0 for a texel outside the picture, outside its bytes or of another
// format. The reader never reads past dwSize bytes.
DWORD MinimapReadTexel(const SMinimapTexels& picture, LONG x, LONG y);
