// Uncompressed TGA files as the device writes them (screenshots, image
// dumps): an 18-byte header, then the pixel rows from the top, unpadded.
// R8G8B8 surfaces are written as 24-bit pixels, A8R8G8B8 and X8R8G8B8 as
// 32-bit ones, R5G6B5 as 16-bit 5-5-5 ones; nothing else is written.
#pragma once

#include "platform/d3d9/D3D9Interfaces.h"

inline constexpr DWORD W3_E_FILEWRITE = 0x80048805u;

// rect null: the whole surface. 0x80048002 for another format or a
// rectangle outside the surface (no file is made then), 0x80048805 when the
// file cannot be made or written.
// exclusive: the file must not exist yet (nor be a link).
DWORD W3SaveSurfaceTga(IDirect3DSurface9* surface, const char* fileName, const RECT* rect, bool exclusive = false);
// Pixel rows that follow each other without padding.
DWORD W3SavePixelsTga(const void* pixels, UINT width, UINT height, D3DFORMAT format, const char* fileName);
// Pixels already in the file's order and depth (16, 24 or 32 bits), written
// as they are after the header: 0x80048805 when the file cannot be made,
// written or closed.
DWORD W3WriteTgaFile(const char* fileName, UINT width, UINT height, UINT bits, const void* pixels);
// Stitches the tiles "<prefix>_00.tga" ... (across x down of them, each row
// of tiles stored from its last tile to its first) into one file.
// 0x80048806 when a tile is missing, 0x80048811 when the tiles differ in
// size or depth or are cut short.
DWORD W3MergeTgaTiles(const char* prefix, const char* fileName, INT across, INT down);
