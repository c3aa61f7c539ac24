// Reading image files for the D3DX routines: the description from the
// header alone, and the pixels. TGA is read here (all its colour depths,
// colour maps, run-length packets and both row orders, with the attribute
// bit of 16-bit pixels and a check of every byte's presence), DDS too (its
// header and raw levels); PNG, JPEG and BMP go to the outside decoders after
// the checks that those leave out (truncated BMP rows, JPEG without its end
// marker).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3d9/D3DXImage.h"

// One level of an image: packed rows in format (DDS levels keep the file's
// format; every other file decodes to D3DFMT_A8R8G8B8).
struct SXxxImageLevel {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0;
  UINT height = 0;
  UINT pitch = 0;
  std::vector<BYTE> bits;
};

struct SXxxImageFile {
  D3DXIMAGE_INFO info{};
  std::vector<SXxxImageLevel> levels;  // level 0 first; DDS files may hold more
};

// D3D_OK, or D3DXERR_INVALIDDATA for data that is not a readable image.
HRESULT XxxD3DXReadImageInfo(const BYTE* data, size_t size, D3DXIMAGE_INFO* info);
// The description and the first maxLevels levels (at least level 0).
// infoRead: XxxD3DXReadImageInfo has accepted these same bytes, so the
// checks of PNG, JPEG and BMP files it made are not made again.
HRESULT XxxD3DXReadImageFile(const BYTE* data, size_t size, UINT maxLevels, bool infoRead, SXxxImageFile* image);
