// Writes a texture as a GTEX image: the magic "GTEX00", the format, the
// level count, the source image's description and every level with its
// size, its size word and its rows (packed, without the device's padding).
#pragma once

#include <vector>

#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXImage.h"

class CW3Texture;

// The levels of texture with info as the image description; 0x00048000 or
// the mapped Direct3D failure.
DWORD W3WriteGtex(IDirect3DTexture9* texture, const D3DXIMAGE_INFO& info, std::vector<BYTE>* out);
// A texture's Direct3D texture and image description (loading it first).
DWORD W3WriteGtex(CW3Texture* texture, std::vector<BYTE>* out);
