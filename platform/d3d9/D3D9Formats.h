// Facts about Direct3D 9 formats and states that the backends and the D3DX
// layer share: how a format lays out its rows, and the value every state has
// on a fresh device.
#pragma once

#include "platform/d3d9/D3D9Types.h"

// Bits per pixel of an uncompressed colour, depth or index format; 0 for the
// block formats and for formats we do not know.
UINT XxxD3DFormatBitsPerPixel(D3DFORMAT format);
// Bytes per 4 x 4 block of DXT1 (8) and DXT2 to DXT5 (16); 0 for the others.
UINT XxxD3DFormatBlockBytes(D3DFORMAT format);
// Bytes of one packed row of width pixels (one row of 4 x 4 blocks for the
// block formats), and the number of such rows in height pixels. 0 for an
// unknown format.
UINT XxxD3DPackedRowBytes(D3DFORMAT format, UINT width);
UINT XxxD3DRowCount(D3DFORMAT format, UINT height);
// Whether a width x height texture fits the largest texture the caps
// describe; a largest side of 0 sets no limit that way.
bool XxxD3DFitsTextureCaps(const D3DCAPS9& caps, UINT width, UINT height);
bool XxxD3DIsDepthFormat(D3DFORMAT format);
bool XxxD3DHasStencil(D3DFORMAT format);

// The value of a state on a fresh device (after creation or Reset). defined
// (may be null) tells whether the number names a state at all; undefined
// numbers give 0.
DWORD XxxD3DDefaultRenderState(DWORD state, bool* defined);
DWORD XxxD3DDefaultTextureStageState(DWORD stage, DWORD type, bool* defined);
DWORD XxxD3DDefaultSamplerState(DWORD sampler, DWORD type, bool* defined);

// The number of vertices a draw of count primitives of type reads; 0 for an
// unknown type.
UINT XxxD3DVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);

// The bits of a float, as the float-valued states carry them.
DWORD XxxD3DFloatBits(float value);

// Writes colour into one pixel of a render-target format (32-bit, 24-bit
// and 16-bit RGB formats; other formats are left as they are).
void XxxD3DWritePixel(BYTE* pixel, D3DFORMAT format, D3DCOLOR colour);
