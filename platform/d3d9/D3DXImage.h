// The D3DX routines that turn image files into textures and surfaces and
// copy surfaces between formats: TGA, BMP, PNG, JPEG and DDS files; the
// uncompressed colour formats of up to 8 bits a channel, the luminance and
// alpha formats and DXT1 to DXT5 as source and destination of every copy.
//
// Image files are refused with D3DXERR_INVALIDDATA when they are truncated,
// damaged, of a kind we do not read, or wider or taller than
// XXX_D3DX_MAX_IMAGE_SIDE; headers are checked before pixels are allocated.
// Bad arguments give D3DERR_INVALIDCALL; the device's own failures are passed
// on as they are.
#pragma once

#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXTypes.h"

// Sizes, level counts and filters: take the default (for sizes: the file's
// size rounded up to a power of two).
inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
// Sizes: the file's size as it is.
inline constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
// Level counts: the file's count.
inline constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;

// Filters. The low byte chooses the kind; the flags above it are accepted and
// ignored (mirroring at the edges, dithering, sRGB).
inline constexpr DWORD D3DX_FILTER_NONE = 1;      // no scaling: the image at the top left, cut or padded
inline constexpr DWORD D3DX_FILTER_POINT = 2;     // nearest pixel
inline constexpr DWORD D3DX_FILTER_LINEAR = 3;    // bilinear
inline constexpr DWORD D3DX_FILTER_TRIANGLE = 4;  // taken as linear
inline constexpr DWORD D3DX_FILTER_BOX = 5;       // mean of the covered pixels
inline constexpr DWORD D3DX_FILTER_MIRROR_U = 0x00010000u;
inline constexpr DWORD D3DX_FILTER_MIRROR_V = 0x00020000u;
inline constexpr DWORD D3DX_FILTER_MIRROR_W = 0x00040000u;
inline constexpr DWORD D3DX_FILTER_MIRROR = 0x00070000u;
inline constexpr DWORD D3DX_FILTER_DITHER = 0x00080000u;

// The longest side of an image file that is read.
inline constexpr UINT XXX_D3DX_MAX_IMAGE_SIDE = 16384;

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
};

// What a file holds. Format is the file's own pixel format: D3DFMT_R8G8B8
// for 24-bit TGA and BMP, D3DFMT_A8R8G8B8 for 32-bit TGA, D3DFMT_A1R5G5B5
// (with an attribute bit) or D3DFMT_X1R5G5B5 for 16-bit TGA, D3DFMT_L8 for
// grey and D3DFMT_P8 for colour-mapped images, the stored format for DDS.
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};
static_assert(sizeof(D3DXIMAGE_INFO) == 28);

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

// A texture of the given size, levels (0: the full chain) and format
// (D3DFMT_UNKNOWN: D3DFMT_A8R8G8B8); D3DX_DEFAULT sizes are 256.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// A texture from an image file in memory. width and height: D3DX_DEFAULT (or
// 0) rounds the image's size up to powers of two, D3DX_DEFAULT_NONPOW2 keeps
// it, other values are used as given. mipLevels: 0 or D3DX_DEFAULT the full
// chain, D3DX_FROM_FILE the file's count. format D3DFMT_UNKNOWN takes the
// file's format (D3DFMT_A8R8G8B8 or D3DFMT_X8R8G8B8 where the device has no
// texture of that format). filter scales level 0 (D3DX_FILTER_NONE places the
// image at the top left and leaves the rest transparent black); mipFilter
// makes the levels below from the one above (D3DX_DEFAULT: box; NONE: they
// stay as created), except the levels a DDS file holds itself. Pixels equal
// to colorKey (when not 0) become transparent black. srcInfo (may be null)
// receives the file's description; palette must be null.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID data, UINT size, D3DXIMAGE_INFO* info);
// The file name keeps backslashes and resolves without regard to case. A
// file that cannot be opened gives D3DERR_NOTFOUND.
HRESULT D3DXGetImageInfoFromFileA(LPCSTR file, D3DXIMAGE_INFO* info);

// Loads level 0 of an image file into destRect of a surface (null: all of
// it), from srcRect of the image (null: all of it), scaled with filter.
HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                 const RECT* destRect, LPCSTR srcFile, const RECT* srcRect, DWORD filter,
                                 D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo);
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, LPCVOID srcData, UINT srcDataSize,
                                        const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* srcInfo);

// Copies srcRect of one surface into destRect of another, converting the
// format and scaling with filter. Into a DXT surface, every block the
// rectangle touches is encoded from the rectangle's pixels alone, so that
// an image padded to whole blocks keeps its full quality; the pixels outside
// the rectangle in such blocks are not kept. Rectangles must lie inside
// their surfaces. The two surfaces may be one.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* srcSurface,
                                   const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey);
