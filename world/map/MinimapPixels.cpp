/*
 * Converts between 0xAARRGGBB colours and the bytes of packed or block-compressed pictures.
 * MinimapReadTexel is the bounds-checked way in: it finds the pixel or block, checks that it lies
 * within the picture's bytes, then hands it to MinimapReadPixel or MinimapDxtColorTexel. Those two
 * and MinimapWritePixel check no bounds, so their callers must supply enough bytes. Narrow
 * channels are widened by shifts alone, so a colour written and read back can come out slightly
 * darker.
 */
#include "world/map/MinimapPixels.h"

#include <cstring>

#include "platform/d3d9/D3D9Types.h"

namespace {

// The channels are not masked, so each must be within 0 .. 255 or it spills into its neighbour.
inline DWORD Argb(DWORD a, DWORD r, DWORD g, DWORD b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Byte by byte with the low byte first, so the address needs no alignment.
inline WORD LoadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline void StoreWord(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v & 0xFFu);
  p[1] = static_cast<BYTE>((v >> 8) & 0xFFu);
}

// R5G6B5 with each channel widened by a shift.
inline DWORD Expand565(WORD c) {
  // The low bits stay zero: a full word of 0xFFFF reads as 0xFFF8FCF8, not as pure white.
  return Argb(255, ((c >> 11) & 0x1Fu) << 3, ((c >> 5) & 0x3Fu) << 2, (c & 0x1Fu) << 3);
}

}  // namespace

DWORD MinimapBytesPerPixel(DWORD format) {
  switch (format) {
    case 20: return 3;
    case 21:
    case 22: return 4;
    case 23:
    case 24:
    case 25:
    case 26:
    case 29:
    case 30:
    case 40: return 2;
    case 27:
    case 28:
    case 41: return 1;
    // The 0 also tells MinimapReadTexel that the format has no plain pixels to read.
    default: return 0;
  }
}

bool MinimapWritePixel(DWORD format, BYTE* pixel, DWORD color) {
  const DWORD a = color >> 24, r = (color >> 16) & 0xFFu, g = (color >> 8) & 0xFFu, b = color & 0xFFu;
  switch (format) {
    case 20:
      pixel[0] = static_cast<BYTE>(r);
      pixel[1] = static_cast<BYTE>(g);
      pixel[2] = static_cast<BYTE>(b);
      return true;
    case 21:
    case 22:
      pixel[0] = static_cast<BYTE>(b);
      pixel[1] = static_cast<BYTE>(g);
      pixel[2] = static_cast<BYTE>(r);
      // Format 22 stores 0 in the fourth byte; the reader ignores that byte and reports alpha 255.
      pixel[3] = static_cast<BYTE>(format == 21 ? a : 0);
      return true;
    // Low bits are dropped, not rounded: 0xFFFF8040 becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08 and
    // reads back as 0xFFF88040.
    case 23: StoreWord(pixel, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); return true;
    case 24: StoreWord(pixel, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); return true;
    // Alpha keeps only its top bit, so values from 128 up set it.
    case 25: StoreWord(pixel, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); return true;
    case 26: StoreWord(pixel, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); return true;
    case 27: pixel[0] = static_cast<BYTE>((r & 0xE0u) | ((g >> 5) << 2) | (b >> 6)); return true;
    case 28: pixel[0] = static_cast<BYTE>(a); return true;
    case 29: StoreWord(pixel, (a << 8) | (r & 0xE0u) | ((g >> 5) << 2) | (b >> 6)); return true;
    case 30: StoreWord(pixel, ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); return true;
    case 40: StoreWord(pixel, a << 8); return true;
    case 41: pixel[0] = 0; return true;
    default: return false;
  }
}

bool MinimapReadPixel(DWORD format, const BYTE* pixel, DWORD* color) {
  switch (format) {
    case 20: *color = Argb(255, pixel[0], pixel[1], pixel[2]); return true;
    case 21: *color = Argb(pixel[3], pixel[2], pixel[1], pixel[0]); return true;
    case 22: *color = Argb(255, pixel[2], pixel[1], pixel[0]); return true;
    case 23: *color = Expand565(LoadWord(pixel)); return true;
    case 24:
    case 25: {
      const WORD v = LoadWord(pixel);
      // A set alpha bit reads as 0x80, which MinimapBlit still counts as visible because it tests
      // only for nonzero.
      const DWORD a = format == 24 ? 255u : static_cast<DWORD>(v >> 15) << 7;
      *color = Argb(a, ((v >> 10) & 0x1Fu) << 3, ((v >> 5) & 0x1Fu) << 3, (v & 0x1Fu) << 3);
      return true;
    }
    case 26:
    case 30: {
      const WORD v = LoadWord(pixel);
      const DWORD a = format == 30 ? 255u : static_cast<DWORD>((v >> 12) & 0xFu) << 4;
      *color = Argb(a, ((v >> 8) & 0xFu) << 4, ((v >> 4) & 0xFu) << 4, (v & 0xFu) << 4);
      return true;
    }
    case 27:
    case 29: {
      const DWORD v = format == 27 ? pixel[0] : LoadWord(pixel);
      // Both formats share the 3-3-2 colour byte; format 29 adds a whole alpha byte above it.
      const DWORD a = format == 27 ? 255u : (v >> 8) & 0xFFu;
      *color = Argb(a, ((v >> 5) & 0x7u) << 5, ((v >> 2) & 0x7u) << 5, (v & 0x3u) << 6);
      return true;
    }
    case 28: *color = Argb(pixel[0], 0, 0, 0); return true;
    case 40: *color = Argb(pixel[1], 0, 0, 0); return true;
    case 41: *color = 0; return true;
    default: return false;
  }
}

DWORD MinimapDxtColorTexel(const BYTE* block, LONG x, LONG y) {
  const DWORD c0 = Expand565(LoadWord(block));
  const DWORD c1 = Expand565(LoadWord(block + 2));
  // Each row of four texels has one code byte after the two colours, two bits per texel from the
  // low end: x = 2 reads bits 4 and 5.
  const DWORD code = (block[4 + (y & 3)] >> (2 * (x & 3))) & 3u;
  if (code == 0) return c0;
  if (code == 1) return c1;
  DWORD out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const DWORD a = (c0 >> shift) & 0xFFu, b = (c1 >> shift) & 0xFFu;
    // Code 2 lies a third of the way from c0 to c1, code 3 two thirds. Channels 248 and 0 give 165
    // and 82.
    const DWORD mixed = code == 2 ? (2 * a + b) / 3 : (a + 2 * b) / 3;
    out |= mixed << shift;
  }
  return out;
}

DWORD MinimapReadTexel(const SMinimapTexels& picture, LONG x, LONG y) {
  if (picture.pBits == nullptr || x < 0 || y < 0 || x >= picture.iWidth || y >= picture.iHeight) return 0;
  const DWORD format = picture.dwFormat;
  if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3) {
    const unsigned long long blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // A partly filled block still takes its full bytes: a DXT1 picture 10 wide has 3 blocks and 24
    // bytes per row.
    const unsigned long long rowBytes = ((static_cast<unsigned long long>(picture.iWidth) + 3) / 4) * blockBytes;
    // A pitch too small for a row of blocks, zero and negative ones included, is replaced by the
    // tight row size.
    const unsigned long long pitch =
        picture.iPitch > 0 && static_cast<unsigned long long>(picture.iPitch) >= rowBytes
            ? static_cast<unsigned long long>(picture.iPitch)
            : rowBytes;
    // With that 24-byte pitch, texel (9, 5) is in block row 1, block column 2, at byte 24 + 16 =
    // 40.
    const unsigned long long at = static_cast<unsigned long long>(y / 4) * pitch + (x / 4) * blockBytes;
    // The whole block must fit, since the decoder reads beyond the texel's own bits. The sums are
    // in 64 bits so that large sizes cannot wrap past the test.
    if (at + blockBytes > picture.dwSize) return 0;
    const BYTE* block = picture.pBits + at;
    if (format == D3DFMT_DXT1) return MinimapDxtColorTexel(block, x, y);
    // DXT3 puts 8 bytes of alpha before the colour block, one word per row with four bits per
    // texel. The result replaces the opaque alpha of the colour decoder and reaches at most 0xF0.
    const DWORD alpha = (LoadWord(block + 2 * (y & 3)) >> (4 * (x & 3))) & 0xFu;
    return (MinimapDxtColorTexel(block + 8, x, y) & 0x00FFFFFFu) | ((alpha << 4) << 24);
  }
  const DWORD bytes = MinimapBytesPerPixel(format);
  // A negative pitch would turn into a huge unsigned offset, so unlike block pictures these need a
  // positive one.
  if (bytes == 0 || picture.iPitch <= 0) return 0;
  const unsigned long long at = static_cast<unsigned long long>(y) * static_cast<unsigned long long>(picture.iPitch) +
                                static_cast<unsigned long long>(x) * bytes;
  if (at + bytes > picture.dwSize) return 0;
  DWORD color = 0;
  MinimapReadPixel(format, picture.pBits + at, &color);
  return color;
}
