/*
 * Converts rectangles of Direct3D pixel memory to and from plain 8-bit RGBA images, and
 * colour-keys and resizes those images. Unpacking and packing take one of two routes: a table of
 * bit layouts drives the uncompressed formats, while DXT formats go block by block through the
 * codec by way of a block-aligned scratch image. Scaling works on RGBA only, so a format change
 * with resizing is an unpack, a scale and a pack. Large halvings and large zeroed buffers are
 * split over up to four threads, which are joined before the call returns. Unknown formats and bad
 * rectangles are reported as false, before any output is written.
 */
#include "platform/d3d9/D3DXPixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXCodecs.h"
#include "platform/d3d9/D3DXImage.h"

namespace {

struct SChannel {
  // Width of the field; 0 means that the format lacks the channel.
  BYTE bits;
  // Position of the field's lowest bit in the pixel value, whose first byte in memory is the least
  // significant.
  BYTE shift;
};

// How a packed format holds its channels; luminance formats keep their grey
// value in the red entry.
struct SFormatLayout {
  D3DFORMAT format;
  // Size of one pixel, also the step from one pixel to the next in a row.
  BYTE bytes;
  SChannel red, green, blue, alpha;
  bool luminance;
  DWORD filler;  // bits a format leaves unused (X), written as ones
};

// Shifts refer to the assembled value, not to byte order: red at shift 16 in D3DFMT_R8G8B8 is the
// third byte in memory. Formats absent here and from BlockKind are rejected by packing and
// unpacking.
constexpr SFormatLayout kLayouts[] = {
    {D3DFMT_R8G8B8, 3, {8, 16}, {8, 8}, {8, 0}, {0, 0}, false, 0},
    {D3DFMT_A8R8G8B8, 4, {8, 16}, {8, 8}, {8, 0}, {8, 24}, false, 0},
    {D3DFMT_X8R8G8B8, 4, {8, 16}, {8, 8}, {8, 0}, {0, 0}, false, 0xFF000000u},
    {D3DFMT_R5G6B5, 2, {5, 11}, {6, 5}, {5, 0}, {0, 0}, false, 0},
    {D3DFMT_X1R5G5B5, 2, {5, 10}, {5, 5}, {5, 0}, {0, 0}, false, 0x8000u},
    {D3DFMT_A1R5G5B5, 2, {5, 10}, {5, 5}, {5, 0}, {1, 15}, false, 0},
    {D3DFMT_A4R4G4B4, 2, {4, 8}, {4, 4}, {4, 0}, {4, 12}, false, 0},
    {D3DFMT_R3G3B2, 1, {3, 5}, {3, 2}, {2, 0}, {0, 0}, false, 0},
    {D3DFMT_A8, 1, {0, 0}, {0, 0}, {0, 0}, {8, 0}, false, 0},
    {D3DFMT_A8R3G3B2, 2, {3, 5}, {3, 2}, {2, 0}, {8, 8}, false, 0},
    {D3DFMT_X4R4G4B4, 2, {4, 8}, {4, 4}, {4, 0}, {0, 0}, false, 0xF000u},
    {D3DFMT_A2B10G10R10, 4, {10, 0}, {10, 10}, {10, 20}, {2, 30}, false, 0},
    {D3DFMT_A8B8G8R8, 4, {8, 0}, {8, 8}, {8, 16}, {8, 24}, false, 0},
    {D3DFMT_X8B8G8R8, 4, {8, 0}, {8, 8}, {8, 16}, {0, 0}, false, 0xFF000000u},
    {D3DFMT_A2R10G10B10, 4, {10, 20}, {10, 10}, {10, 0}, {2, 30}, false, 0},
    {D3DFMT_L8, 1, {8, 0}, {0, 0}, {0, 0}, {0, 0}, true, 0},
    {D3DFMT_A8L8, 2, {8, 0}, {0, 0}, {0, 0}, {8, 8}, true, 0},
    {D3DFMT_A4L4, 1, {4, 0}, {0, 0}, {0, 0}, {4, 4}, true, 0},
};

// The result points into the static table and stays valid; it is null for DXT formats too, so
// callers test BlockKind first.
const SFormatLayout* LayoutOf(D3DFORMAT format) {
  for (const SFormatLayout& layout : kLayouts) {
    if (layout.format == format) return &layout;
  }
  return nullptr;
}

// The number passed to the codec, with 0 for formats not made of blocks, so it also serves as a
// condition. DXT2 and DXT4 differ from DXT3 and DXT5 only in having premultiplied alpha, and no
// conversion for that is made here.
int BlockKind(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
      return 1;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
      return 3;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return 5;
    default:
      return 0;
  }
}

// A channel of n bits widened to 8 by repeating its bits (n above 8: its top
// 8 bits).
BYTE Widen(DWORD value, int bits) {
  if (bits >= 8) return static_cast<BYTE>(value >> (bits - 8));
  DWORD result = 0;
  // Copies are laid down from the top until they fall off the bottom. For 5 bits the positions are
  // 3 and -2: 16 gives 128 | 4 = 132, and 31 gives 248 | 7 = 255, so full scale stays full scale.
  // The width must not be 0, or the loop would never end.
  for (int position = 8 - bits; position > -bits; position -= bits) {
    result |= position >= 0 ? value << position : value >> -position;
  }
  return static_cast<BYTE>(result);
}

// An 8-bit channel narrowed (or, above 8 bits, widened) to n bits.
DWORD Narrow(BYTE value, int bits) {
  // Cuts off the low bits without rounding: 200 in 5 bits is 25. This returns exactly the value
  // that Widen started from, so unpacking and repacking does not drift.
  if (bits <= 8) return static_cast<DWORD>(value) >> (8 - bits);
  DWORD result = 0;
  // For 10 bits the positions are 2 and -6: 255 gives 1020 | 3 = 1023, and 128 gives 512 | 2 =
  // 514.
  for (int position = bits - 8; position > -8; position -= 8) {
    result |= position >= 0 ? static_cast<DWORD>(value) << position : static_cast<DWORD>(value) >> -position;
  }
  return result & ((1u << bits) - 1);
}

DWORD ReadPacked(const BYTE* p, int bytes) {
  DWORD value = 0;
  // Assembled byte by byte, so the pixel needs no alignment and a 3-byte pixel at the end of a row
  // does not cause a read beyond it.
  for (int i = 0; i < bytes; ++i) value |= static_cast<DWORD>(p[i]) << (8 * i);
  return value;
}

void WritePacked(BYTE* p, int bytes, DWORD value) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(value >> (8 * i));
}

// Needs a channel that is present, since Widen cannot take 0 bits; XxxD3DXUnpack checks this
// before calling.
BYTE Channel(DWORD packed, SChannel channel) {
  return Widen((packed >> channel.shift) & ((1u << channel.bits) - 1), channel.bits);
}

DWORD Place(BYTE value, SChannel channel) {
  // An absent channel adds nothing, so packing can call this for every channel without a test.
  return channel.bits == 0 ? 0 : Narrow(value, channel.bits) << channel.shift;
}

bool RectInside(const SXxxPixelRows& rows, const RECT& rect) {
  // The signs are checked first: with left and top not negative and right and bottom greater, the
  // casts to unsigned keep their values. Empty rectangles are refused.
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         static_cast<UINT>(rect.right) <= rows.width && static_cast<UINT>(rect.bottom) <= rows.height;
}

// The block-aligned area around rect, decoded, as an image whose origin is
// the aligned corner.
void DecodeBlocks(const SXxxPixelRows& rows, int kind, UINT blockX0, UINT blockY0, UINT blockX1, UINT blockY1,
                  SXxxRgbaImage* area) {
  // The bounds are in blocks, the upper ones exclusive. A DXT1 block takes 8 bytes, the others 16,
  // each covering 4 x 4 pixels.
  const UINT blockBytes = kind == 1 ? 8 : 16;
  area->width = (blockX1 - blockX0) * 4;
  area->height = (blockY1 - blockY0) * 4;
  area->pixels.assign(static_cast<size_t>(area->width) * area->height * 4, 0);
  BYTE texels[64];
  for (UINT by = blockY0; by < blockY1; ++by) {
    for (UINT bx = blockX0; bx < blockX1; ++bx) {
      // For block formats the pitch is the distance between rows of blocks, so it is multiplied by
      // the block row and not by the pixel row.
      XxxCodecDecodeBlock(kind, rows.bits + static_cast<size_t>(by) * rows.pitch + static_cast<size_t>(bx) * blockBytes,
                          texels);
      for (UINT row = 0; row < 4; ++row) {
        std::memcpy(area->At((bx - blockX0) * 4, (by - blockY0) * 4 + row), texels + row * 16, 16);
      }
    }
  }
}

}  // namespace

bool XxxD3DXKnowsFormat(D3DFORMAT format) { return LayoutOf(format) != nullptr || BlockKind(format) != 0; }

bool XxxD3DXIsBlockFormat(D3DFORMAT format) { return BlockKind(format) != 0; }

bool XxxD3DXFormatHasAlpha(D3DFORMAT format) {
  // DXT1 counts as having alpha because its blocks can mark pixels as transparent.
  if (BlockKind(format) != 0) return true;
  const SFormatLayout* layout = LayoutOf(format);
  return layout != nullptr && layout->alpha.bits != 0;
}

bool XxxD3DXUnpack(const SXxxPixelRows& rows, const RECT& rect, SXxxRgbaImage* image) {
  if (rows.bits == nullptr || !RectInside(rows, rect)) return false;
  const UINT width = static_cast<UINT>(rect.right - rect.left);
  const UINT height = static_cast<UINT>(rect.bottom - rect.top);
  if (const int kind = BlockKind(rows.format)) {
    SXxxRgbaImage area;
    // Left and top round down to blocks, right and bottom round up. Columns 5 to 9 (right = 10)
    // need blocks 1 and 2: an area 8 pixels wide starting at column 4, from which 5 pixels are
    // copied at offset 1.
    const UINT bx0 = static_cast<UINT>(rect.left) / 4, by0 = static_cast<UINT>(rect.top) / 4;
    DecodeBlocks(rows, kind, bx0, by0, (static_cast<UINT>(rect.right) + 3) / 4,
                 (static_cast<UINT>(rect.bottom) + 3) / 4, &area);
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<size_t>(width) * height * 4);
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(image->At(0, y), area.At(static_cast<UINT>(rect.left) - bx0 * 4, static_cast<UINT>(rect.top) - by0 * 4 + y),
                  static_cast<size_t>(width) * 4);
    }
    return true;
  }
  const SFormatLayout* layout = LayoutOf(rows.format);
  if (layout == nullptr) return false;
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<size_t>(width) * height * 4);
  for (UINT y = 0; y < height; ++y) {
    const BYTE* source = rows.bits + static_cast<size_t>(rect.top + y) * rows.pitch +
                         static_cast<size_t>(rect.left) * layout->bytes;
    BYTE* target = image->At(0, y);
    for (UINT x = 0; x < width; ++x, source += layout->bytes, target += 4) {
      const DWORD packed = ReadPacked(source, layout->bytes);
      if (layout->luminance) {
        target[0] = target[1] = target[2] = Channel(packed, layout->red);
      } else {
        target[0] = layout->red.bits != 0 ? Channel(packed, layout->red) : 0;
        target[1] = layout->green.bits != 0 ? Channel(packed, layout->green) : 0;
        target[2] = layout->blue.bits != 0 ? Channel(packed, layout->blue) : 0;
      }
      // A format without alpha reads as opaque, while missing colour channels read as 0; D3DFMT_A8
      // therefore gives black with varying alpha.
      target[3] = layout->alpha.bits != 0 ? Channel(packed, layout->alpha) : 255;
    }
  }
  return true;
}

bool XxxD3DXPack(const SXxxPixelRows& rows, const RECT& rect, const SXxxRgbaImage& image) {
  // The image must have exactly the rectangle's size; nothing is scaled or cut here.
  if (rows.bits == nullptr || !RectInside(rows, rect) || image.width != static_cast<UINT>(rect.right - rect.left) ||
      image.height != static_cast<UINT>(rect.bottom - rect.top)) {
    return false;
  }
  if (const int kind = BlockKind(rows.format)) {
    const UINT blockBytes = kind == 1 ? 8 : 16;
    const UINT bx0 = static_cast<UINT>(rect.left) / 4, by0 = static_cast<UINT>(rect.top) / 4;
    const UINT bx1 = (static_cast<UINT>(rect.right) + 3) / 4, by1 = (static_cast<UINT>(rect.bottom) + 3) / 4;
    SXxxRgbaImage area;
    area.width = (bx1 - bx0) * 4;
    area.height = (by1 - by0) * 4;
    // Pixels of the border blocks outside the rectangle stay zero here. The blocks already in
    // memory are not decoded, so their old pixels do not take part.
    area.pixels.assign(static_cast<size_t>(area.width) * area.height * 4, 0);
    for (UINT y = 0; y < image.height; ++y) {
      std::memcpy(area.At(static_cast<UINT>(rect.left) - bx0 * 4, static_cast<UINT>(rect.top) - by0 * 4 + y),
                  image.At(0, y), static_cast<size_t>(image.width) * 4);
    }
    BYTE texels[64];
    for (UINT by = by0; by < by1; ++by) {
      for (UINT bx = bx0; bx < bx1; ++bx) {
        int mask = 0;
        for (UINT row = 0; row < 4; ++row) {
          std::memcpy(texels + row * 16, area.At((bx - bx0) * 4, (by - by0) * 4 + row), 16);
          for (UINT column = 0; column < 4; ++column) {
            // Only the rectangle's pixels steer the encoding.
            const LONG x = static_cast<LONG>(bx * 4 + column), y = static_cast<LONG>(by * 4 + row);
            // Bit row * 4 + column, so row 1, column 2 is bit 6; a block fully inside the
            // rectangle has the mask 0xFFFF.
            if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) mask |= 1 << (row * 4 + column);
          }
        }
        XxxCodecEncodeBlock(kind, texels, mask,
                            rows.bits + static_cast<size_t>(by) * rows.pitch + static_cast<size_t>(bx) * blockBytes);
      }
    }
    return true;
  }
  const SFormatLayout* layout = LayoutOf(rows.format);
  if (layout == nullptr) return false;
  for (UINT y = 0; y < image.height; ++y) {
    BYTE* target = rows.bits + static_cast<size_t>(rect.top + y) * rows.pitch +
                   static_cast<size_t>(rect.left) * layout->bytes;
    const BYTE* source = image.At(0, y);
    for (UINT x = 0; x < image.width; ++x, source += 4, target += layout->bytes) {
      DWORD packed = layout->filler;
      if (layout->luminance) {
        // The weights add up to 10000 and the 5000 rounds to nearest, so white stays 255 and pure
        // green becomes 182.
        const DWORD grey = (source[0] * 2126u + source[1] * 7152u + source[2] * 722u + 5000u) / 10000u;
        packed |= Place(static_cast<BYTE>(grey), layout->red);
      } else {
        packed |= Place(source[0], layout->red) | Place(source[1], layout->green) | Place(source[2], layout->blue);
      }
      packed |= Place(source[3], layout->alpha);
      WritePacked(target, layout->bytes, packed);
    }
  }
  return true;
}

void XxxD3DXApplyColourKey(SXxxRgbaImage* image, D3DCOLOR key) {
  // A key of 0 switches keying off.
  if (key == 0) return;
  const BYTE a = static_cast<BYTE>(key >> 24), r = static_cast<BYTE>(key >> 16), g = static_cast<BYTE>(key >> 8),
             b = static_cast<BYTE>(key);
  for (size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    BYTE* p = &image->pixels[i];
    // Alpha must match as well, so keying out opaque magenta takes 0xFFFF00FF; with a zero alpha
    // byte the key would miss it. Matching pixels lose their colour too, which keeps it from
    // bleeding in when the image is filtered later.
    if (p[0] == r && p[1] == g && p[2] == b && p[3] == a) p[0] = p[1] = p[2] = p[3] = 0;
  }
}

namespace {

// Runs work(0) to work(count - 1), each on a thread of its own where the
// system gives one, else on the calling thread.
template <class F>
void RunInThreads(unsigned count, const F& work) {
  std::vector<std::thread> threads;
  std::vector<unsigned> left;
  for (unsigned t = 0; t < count; ++t) {
    try {
      threads.emplace_back(work, t);
    } catch (const std::system_error&) {
      // A thread that could not be started only costs speed: its share is kept and done below.
      left.push_back(t);
    }
  }
  for (const unsigned t : left) work(t);
  // The work may refer to locals of the caller, so none of the threads may outlive this call.
  for (std::thread& thread : threads) thread.join();
}

// Target rows [first, last) of a box halving both ways.
void HalveRowRange(const SXxxRgbaImage& source, SXxxRgbaImage* result, UINT first, UINT last) {
  const size_t rowBytes = static_cast<size_t>(result->width) * 4;
  for (UINT y = first; y < last; ++y) {
    const BYTE* top = source.At(0, y * 2);
    const BYTE* bottom = source.At(0, y * 2 + 1);
    BYTE* out = result->At(0, y);
    for (size_t i = 0; i < rowBytes; ++i) {
      // Maps a byte of the target row to the same channel of the left source pixel. Byte 5 (green
      // of pixel 1) gives 4 * 2 + 1 = 9, green of source pixel 2, and left + 4 is that of pixel 3.
      // The source must be exactly twice as wide and high.
      const size_t left = (i & ~static_cast<size_t>(3)) * 2 + (i & 3);
      out[i] = static_cast<BYTE>((top[left] + top[left + 4] + bottom[left] + bottom[left + 4] + 2u) >> 2);
    }
  }
}

// A box halving both ways (the mip levels of a picture); a large one in a
// few threads, rows split between them.
void HalveRows(const SXxxRgbaImage& source, SXxxRgbaImage* result) {
  const size_t bytes = static_cast<size_t>(result->width) * result->height * 4;
  // hardware_concurrency may return 0 when the number is not known; that counts as one.
  const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  if (threads == 1 || bytes < (16u << 20)) {
    HalveRowRange(source, result, 0, result->height);
    return;
  }
  // Rounded up so that no row is left over. Five rows on 4 threads give bands of 2: rows 0-1, 2-3,
  // 4 and an empty one, which the clamping below makes harmless. Bands do not overlap, so no
  // locking is needed.
  const UINT band = (result->height + threads - 1) / threads;
  RunInThreads(threads, [&source, result, band](unsigned t) {
    const UINT first = std::min(result->height, t * band);
    HalveRowRange(source, result, first, std::min(result->height, first + band));
  });
}

}  // namespace

void XxxD3DXZeroedBlock(std::vector<BYTE>* block, size_t bytes) {
  constexpr size_t kLargePage = 2u << 20;
  // Releases the old storage first, so old and new blocks do not exist together and no old bytes
  // are copied. It also brings the size to 0, which the final resize relies on to zero every byte.
  std::vector<BYTE>().swap(*block);
#ifdef __linux__
  if (bytes >= 4 * kLargePage) {
    // Room first, untouched; the whole large pages inside it are asked for
    // before the zeros touch them (a request the system may refuse).
    block->reserve(bytes);
    const auto start = reinterpret_cast<std::uintptr_t>(block->data());
    // The start rounds up and the end rounds down, so that the request covers only large pages
    // wholly inside the block. A block of 8 MiB starting at 3 MiB gives the range from 4 to 10
    // MiB.
    const std::uintptr_t first = (start + kLargePage - 1) & ~static_cast<std::uintptr_t>(kLargePage - 1);
    const std::uintptr_t end = (start + bytes) & ~static_cast<std::uintptr_t>(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    // The first touch of fresh pages, where the system clears them, costs
    // more than anything done with them afterwards: spread over a few
    // threads, a page each in turn.
    const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    if (threads > 1 && bytes >= 64 * kLargePage) {
      // Volatile keeps the compiler from dropping these writes, whose values nothing reads before
      // the resize overwrites them.
      volatile BYTE* const base = block->data();
      const size_t pages = (bytes + kLargePage - 1) / kLargePage;
      const auto touch = [base, pages, threads, bytes](unsigned t) {
        // With 4 threads, thread 1 touches pages 1, 5, 9 and so on; one byte is enough to make the
        // system supply a page.
        for (size_t page = t; page < pages; page += threads) base[std::min(page * kLargePage, bytes - 1)] = 0;
      };
      RunInThreads(threads, touch);
    }
  }
#endif
  // Where room was reserved above, this fills it without allocating again; otherwise it allocates
  // here.
  block->resize(bytes);
}

SXxxRgbaImage XxxD3DXScale(const SXxxRgbaImage& source, UINT width, UINT height, DWORD filter) {
  SXxxRgbaImage result;
  result.width = width;
  result.height = height;
  XxxD3DXZeroedBlock(&result.pixels, static_cast<size_t>(width) * height * 4);
  // An empty source gives a zeroed image of the asked size, which also keeps the divisions and
  // copies below away from zero sizes.
  if (width == 0 || height == 0 || source.width == 0 || source.height == 0) return result;
  // The low byte selects the filter; flags in the higher bits have no effect here.
  const DWORD kind = filter & 0xFF;
  if (kind == D3DX_FILTER_NONE) {
    // The image at the top left, cut to the target; the rest transparent black.
    const UINT w = std::min(width, source.width), h = std::min(height, source.height);
    for (UINT y = 0; y < h; ++y) std::memcpy(result.At(0, y), source.At(0, y), static_cast<size_t>(w) * 4);
    return result;
  }
  // Comes after the unfiltered case and before the others, so an equal size is a plain copy for
  // every filter.
  if (width == source.width && height == source.height) return source;
  if (kind == D3DX_FILTER_POINT) {
    for (UINT y = 0; y < height; ++y) {
      // Samples at the centre of the target pixel: going from 4 rows to 2 picks rows 1 and 3. The
      // 64-bit product cannot overflow, and the result stays below the source height since 2y + 1
      // is less than 2 * height.
      const UINT sy = static_cast<UINT>((2ull * y + 1) * source.height / (2ull * height));
      for (UINT x = 0; x < width; ++x) {
        const UINT sx = static_cast<UINT>((2ull * x + 1) * source.width / (2ull * width));
        std::memcpy(result.At(x, y), source.At(sx, sy), 4);
      }
    }
    return result;
  }
  // A box that would enlarge either side falls through to the linear scaler, as do the remaining
  // filter kinds.
  if (kind == D3DX_FILTER_BOX && width <= source.width && height <= source.height) {
    // The mean of the source pixels each target pixel covers, rounded to
    // the nearest.
    const UINT stepX = source.width == width ? 1 : source.width == 2 * width ? 2 : 0;
    const UINT stepY = source.height == height ? 1 : source.height == 2 * height ? 2 : 0;
    if (stepX != 0 && stepY != 0) {
      // Each side kept or exactly halved (mip levels): every target pixel
      // covers the same 1 or 2 source pixels each way.
      const UINT count = stepX * stepY;
      if (count == 4) {
        HalveRows(source, &result);
        return result;
      }
      for (UINT y = 0; y < height; ++y) {
        const BYTE* top = source.At(0, y * stepY);
        const BYTE* bottom = stepY == 2 ? source.At(0, y * stepY + 1) : nullptr;
        BYTE* out = result.At(0, y);
        for (UINT x = 0; x < width; ++x) {
          // The right neighbour is read only when the width is halved; with the width kept it
          // would lie past the row's end at the last pixel.
          const size_t left = static_cast<size_t>(x) * stepX * 4, right = left + 4;
          for (UINT c = 0; c < 4; ++c) {
            UINT sum = top[left + c];
            if (stepX == 2) sum += top[right + c];
            if (bottom != nullptr) {
              sum += bottom[left + c];
              if (stepX == 2) sum += bottom[right + c];
            }
            // Equal sizes have returned and a halving both ways was handled above, so count is 2
            // here; adding half of it rounds up ties: 3 and 4 give 4.
            out[x * 4 + c] = static_cast<BYTE>((sum + count / 2) / count);
          }
        }
      }
      return result;
    }
    for (UINT y = 0; y < height; ++y) {
      // Each target row takes a range of whole source rows, and neighbouring ranges meet without
      // gap or overlap: 5 rows to 2 gives rows 0-1 and 2-4. Columns are split likewise.
      const UINT y0 = static_cast<UINT>(static_cast<unsigned long long>(y) * source.height / height);
      const UINT y1 = std::max(y0 + 1, static_cast<UINT>((y + 1ull) * source.height / height));
      for (UINT x = 0; x < width; ++x) {
        const UINT x0 = static_cast<UINT>(static_cast<unsigned long long>(x) * source.width / width);
        const UINT x1 = std::max(x0 + 1, static_cast<UINT>((x + 1ull) * source.width / width));
        // The four channels are averaged independently, so the colour of transparent pixels counts
        // as much as that of opaque ones.
        unsigned long long sum[4] = {0, 0, 0, 0};
        for (UINT sy = y0; sy < y1; ++sy) {
          for (UINT sx = x0; sx < x1; ++sx) {
            const BYTE* p = source.At(sx, sy);
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
          }
        }
        const unsigned long long count = static_cast<unsigned long long>(y1 - y0) * (x1 - x0);
        BYTE* target = result.At(x, y);
        for (int c = 0; c < 4; ++c) target[c] = static_cast<BYTE>((sum[c] + count / 2) / count);
      }
    }
    return result;
  }
  if (!XxxCodecScaleLinear(source.pixels.data(), static_cast<int>(source.width), static_cast<int>(source.height),
                           result.pixels.data(), static_cast<int>(width), static_cast<int>(height))) {
    // A failure of the scaler shows only as an image of zeros in the asked size; the caller gets
    // no error code.
    std::fill(result.pixels.begin(), result.pixels.end(), 0);
  }
  return result;
}
