// Pixel rows of the D3DX image routines: every format they read or write,
// unpacked to and packed from 8-bit red, green, blue and alpha, and scaled
// with the D3DX filters.
#pragma once

#include <vector>

#include "platform/d3d9/D3D9Types.h"

// An image of 4-byte pixels (red, green, blue, alpha), rows without padding.
struct SXxxRgbaImage {
  UINT width = 0;
  UINT height = 0;
  std::vector<BYTE> pixels;

  BYTE* At(UINT x, UINT y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const BYTE* At(UINT x, UINT y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// A zeroed block of bytes for pixels. A large one is asked of the system in
// large pages where it gives them on request, so that its first touch costs
// a fault every 2 MiB rather than every 4 KiB (large pictures spend most of
// their loading time there otherwise).
void XxxD3DXZeroedBlock(std::vector<BYTE>* block, size_t bytes);

// Rows of a surface in memory: bits is the first row (of blocks, for DXT).
struct SXxxPixelRows {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0;
  UINT height = 0;
  UINT pitch = 0;
  BYTE* bits = nullptr;
};

// The formats that can be unpacked and packed.
bool XxxD3DXKnowsFormat(D3DFORMAT format);
bool XxxD3DXIsBlockFormat(D3DFORMAT format);
bool XxxD3DXFormatHasAlpha(D3DFORMAT format);

// The pixels of rect (inside the rows) as an RGBA image. Channels a format
// lacks read as 255 (alpha) or 0 (colour of alpha-only formats); narrower
// channels are widened by repeating their bits, so that packing them again
// gives the same values.
bool XxxD3DXUnpack(const SXxxPixelRows& rows, const RECT& rect, SXxxRgbaImage* image);
// Writes image (of the rectangle's size) into rect. Block formats encode
// every block the rectangle touches from the rectangle's pixels alone; the
// other pixels of a block the rectangle covers in part take the nearest
// colour of the new block (and alpha 0 in DXT3).
bool XxxD3DXPack(const SXxxPixelRows& rows, const RECT& rect, const SXxxRgbaImage& image);

// Pixels equal to key (ARGB) become transparent black.
void XxxD3DXApplyColourKey(SXxxRgbaImage* image, D3DCOLOR key);

// The image at width x height with filter's kind (the low byte of a D3DX
// filter; 0 and D3DX_DEFAULT's low byte count as linear).
SXxxRgbaImage XxxD3DXScale(const SXxxRgbaImage& source, UINT width, UINT height, DWORD filter);
