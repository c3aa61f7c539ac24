/*
 * Recognises an image file by its first bytes and turns it into a description and, when asked,
 * into pixel levels. The two functions at the end go through one dispatcher, which picks the DDS
 * reader, the codec reader for PNG, JPEG and BMP, or the TGA reader for whatever is left. A reader
 * checks the header and that the data suffices, fills the description, and stops there unless
 * pixels are wanted. DDS levels stay in the file's format; the other kinds give one A8R8G8B8
 * level. A caller that has already read the description of the same bytes can have the costly
 * completeness checks skipped.
 */
#include "platform/d3d9/D3DXImageFiles.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXCodecs.h"
#include "platform/d3d9/D3DXPixels.h"

namespace {

WORD Read16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// The bytes are widened to DWORD before the shift, because a BYTE promotes to int and a top byte
// of 0x80 or more shifted by 24 would not fit one. The caller must have checked that four bytes
// are there.
DWORD Read32Be(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) |
         static_cast<DWORD>(p[3]);
}
DWORD Read32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

// Zero fails here as well, so later code may divide by a side or subtract 1 from it.
bool SideOk(UINT side) { return side >= 1 && side <= XXX_D3DX_MAX_IMAGE_SIDE; }

// Depth and resource type are fixed because the DDS reader, the one kind here that could hold cube
// maps or volumes, refuses both.
D3DXIMAGE_INFO MakeInfo(UINT width, UINT height, UINT levels, D3DFORMAT format, D3DXIMAGE_FILEFORMAT kind) {
  D3DXIMAGE_INFO info{};
  info.Width = width;
  info.Height = height;
  info.Depth = 1;
  info.MipLevels = levels;
  info.Format = format;
  info.ResourceType = D3DRTYPE_TEXTURE;
  info.ImageFileFormat = kind;
  return info;
}

// An A8R8G8B8 level of width x height, cleared.
SXxxImageLevel ArgbLevel(UINT width, UINT height) {
  SXxxImageLevel level;
  level.format = D3DFMT_A8R8G8B8;
  level.width = width;
  level.height = height;
  level.pitch = width * 4;
  XxxD3DXZeroedBlock(&level.bits, static_cast<size_t>(level.pitch) * height);
  return level;
}

// ---------------------------------------------------------------------------
// TGA

struct STgaHeader {
  // The first ten are the header's own numbers, widened; the rest are worked out from them.
  // mapEntryBytes is 0 when the file has no colour map.
  UINT idLength, mapType, imageType, mapFirst, mapLength, mapBits, width, height, bits, descriptor;
  bool rle, mapped, grey;
  UINT pixelBytes, mapEntryBytes;
  size_t dataOffset;  // first byte of the pixel data
};

// Fills h as it goes, so its contents count only when the result is true. On success dataOffset is
// at most size, which lets the caller subtract the two without wrapping.
bool ReadTgaHeader(const BYTE* data, size_t size, STgaHeader* h) {
  if (size < 18) return false;
  h->idLength = data[0];
  h->mapType = data[1];
  h->imageType = data[2];
  h->mapFirst = Read16(data + 3);
  h->mapLength = Read16(data + 5);
  h->mapBits = data[7];
  h->width = Read16(data + 12);
  h->height = Read16(data + 14);
  h->bits = data[16];
  h->descriptor = data[17];
  h->rle = h->imageType >= 9;
  // Run-length kinds are the plain kinds plus 8, so the low three bits give the same base for
  // both: 2 and 10 both give 2. Other values that would share a base, such as 17, are refused by
  // the next test.
  const UINT base = h->imageType & 7;
  if (h->mapType > 1 || (h->imageType != 1 && h->imageType != 2 && h->imageType != 3 && h->imageType != 9 &&
                         h->imageType != 10 && h->imageType != 11)) {
    return false;
  }
  h->mapped = base == 1;
  h->grey = base == 3;
  if (!SideOk(h->width) || !SideOk(h->height)) return false;
  // Indices must be 8 bits wide since the decoder reads a single byte for each. The entry sizes
  // allowed are those TgaColour can widen.
  if (h->mapped) {
    if (h->mapType != 1 || h->bits != 8 || h->mapLength == 0) return false;
    if (h->mapBits != 15 && h->mapBits != 16 && h->mapBits != 24 && h->mapBits != 32) return false;
  } else if (h->grey) {
    if (h->bits != 8) return false;
  } else if (h->bits != 15 && h->bits != 16 && h->bits != 24 && h->bits != 32) {
    return false;
  }
  h->pixelBytes = (h->bits + 7) / 8;
  h->mapEntryBytes = h->mapType == 1 ? (h->mapBits + 7) / 8 : 0;
  // A true-colour file may carry a colour map too, and its bytes have to be stepped over. With no
  // identification text and 256 entries of 24 bits the pixels start at 18 + 0 + 768 = 786.
  h->dataOffset = 18 + static_cast<size_t>(h->idLength) + static_cast<size_t>(h->mapLength) * h->mapEntryBytes;
  return h->dataOffset <= size;
}

D3DFORMAT TgaFormat(const STgaHeader& h) {
  if (h.mapped) return D3DFMT_P8;
  if (h.grey) return D3DFMT_L8;
  switch (h.bits) {
    case 32:
      return D3DFMT_A8R8G8B8;
    case 24:
      return D3DFMT_R8G8B8;
    case 16:
      // The low four bits of the descriptor count the attribute bits of a pixel. With none, the
      // top bit of a 16-bit pixel means nothing and the format without alpha is reported.
      return (h.descriptor & 15) != 0 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    default:
      return D3DFMT_X1R5G5B5;
  }
}

// A stored pixel (colour, grey or colour-map entry) of bytes bytes as B, G,
// R, A.
void TgaColour(const BYTE* p, UINT bits, bool grey, bool attributeBit, BYTE* bgra) {
  if (grey) {
    bgra[0] = bgra[1] = bgra[2] = p[0];
    bgra[3] = 255;
  } else if (bits <= 16) {
    const UINT v = Read16(p);
    // Repeating the top bits at the bottom makes the range end at full brightness: 31 gives 248 |
    // 7 = 255, and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
    auto widen5 = [](UINT c) { return static_cast<BYTE>((c << 3) | (c >> 2)); };
    bgra[0] = widen5(v & 31);
    bgra[1] = widen5((v >> 5) & 31);
    bgra[2] = widen5((v >> 10) & 31);
    bgra[3] = attributeBit ? ((v & 0x8000u) != 0 ? 255 : 0) : 255;
  } else {
    bgra[0] = p[0];
    bgra[1] = p[1];
    bgra[2] = p[2];
    bgra[3] = bits == 32 ? p[3] : 255;
  }
}

HRESULT ReadTga(const BYTE* data, size_t size, bool pixels, SXxxImageFile* image) {
  STgaHeader h;
  if (!ReadTgaHeader(data, size, &h)) return D3DXERR_INVALIDDATA;
  image->info = MakeInfo(h.width, h.height, 1, TgaFormat(h), D3DXIFF_TGA);
  const size_t pixelCount = static_cast<size_t>(h.width) * h.height;
  const size_t available = size - h.dataOffset;
  // Enough bytes for every pixel: stored ones need all of them, run-length
  // packets at least one byte for every 128 pixels.
  if (!h.rle && available / h.pixelBytes < pixelCount) return D3DXERR_INVALIDDATA;
  // The smallest packet is one count byte and one pixel, and it covers at most 128 pixels. A
  // packed 24-bit image of 1000 x 1 needs 8 packets of 4 bytes, so fewer than 32 bytes cannot hold
  // it. Passing this proves no more than that; the loop below still checks every packet.
  if (h.rle && available < (pixelCount + 127) / 128 * (1 + h.pixelBytes)) return D3DXERR_INVALIDDATA;
  if (!pixels) return D3D_OK;

  // The same condition as in TgaFormat, so that alpha is taken from the pixels exactly when the
  // reported format is A1R5G5B5.
  const bool attributeBit = h.bits == 16 && (h.descriptor & 15) != 0;
  std::vector<BYTE> map;
  if (h.mapped) {
    map.resize(static_cast<size_t>(h.mapLength) * 4);
    // The colour map follows the 18 header bytes and the identification text. It is widened once
    // here, so that decoding a pixel is a copy of four bytes.
    const BYTE* entry = data + 18 + h.idLength;
    for (UINT i = 0; i < h.mapLength; ++i, entry += h.mapEntryBytes) {
      TgaColour(entry, h.mapBits, false, h.mapBits == 16, &map[static_cast<size_t>(i) * 4]);
    }
  }
  // Pixels go straight to their place by the row order, in stored order.
  SXxxImageLevel level = ArgbLevel(h.width, h.height);
  // Without this bit the first stored row is the bottom one: in an image 4 rows high it goes to
  // row 3.
  const bool topDown = (h.descriptor & 0x20) != 0;
  const bool rightToLeft = (h.descriptor & 0x10) != 0;
  UINT x = 0, y = 0;
  // Gives the place of the next stored pixel and moves on by one. The position is kept across
  // packets, so a packet may run over the end of a row. It must be called no more than pixelCount
  // times, or the row would leave the level.
  auto next = [&]() -> BYTE* {
    const UINT row = topDown ? y : h.height - 1 - y;
    const UINT column = rightToLeft ? h.width - 1 - x : x;
    if (++x == h.width) {
      x = 0;
      ++y;
    }
    return &level.bits[static_cast<size_t>(row) * level.pitch + static_cast<size_t>(column) * 4];
  };
  const BYTE* p = data + h.dataOffset;
  const BYTE* end = data + size;
  auto decode = [&](const BYTE* source, BYTE* bgra) -> bool {
    if (h.mapped) {
      const UINT index = source[0];
      // mapFirst is the index that the first stored entry stands for. With mapFirst 16 and
      // mapLength 4, indices 16 to 19 are valid and 17 reads entry 1. Testing the lower bound
      // first keeps the unsigned subtraction from wrapping.
      if (index < h.mapFirst || index - h.mapFirst >= h.mapLength) return false;
      std::memcpy(bgra, &map[static_cast<size_t>(index - h.mapFirst) * 4], 4);
      return true;
    }
    TgaColour(source, h.bits, h.grey, attributeBit, bgra);
    return true;
  };
  size_t done = 0;
  while (done < pixelCount) {
    size_t count = 1;
    bool repeat = false;
    if (h.rle) {
      if (p >= end) return D3DXERR_INVALIDDATA;
      // The low seven bits hold the count less one, the top bit tells a repeated pixel from a run
      // of stored ones: 0x83 is one pixel repeated 4 times, 0x03 is 4 stored pixels.
      count = (*p & 0x7F) + 1u;
      repeat = (*p & 0x80) != 0;
      ++p;
      // Keeps next() inside the level; a packet reaching beyond the last pixel refuses the file.
      if (count > pixelCount - done) return D3DXERR_INVALIDDATA;
    }
    // A repeat packet stores its pixel once, whatever its count. Uncompressed files take this path
    // with a count of 1 and no packet byte.
    const size_t needed = repeat ? h.pixelBytes : count * h.pixelBytes;
    if (static_cast<size_t>(end - p) < needed) return D3DXERR_INVALIDDATA;
    if (repeat) {
      BYTE bgra[4];
      if (!decode(p, bgra)) return D3DXERR_INVALIDDATA;
      for (size_t i = 0; i < count; ++i) std::memcpy(next(), bgra, 4);
    } else {
      for (size_t i = 0; i < count; ++i) {
        if (!decode(p + i * h.pixelBytes, next())) return D3DXERR_INVALIDDATA;
      }
    }
    p += needed;
    done += count;
  }
  image->levels.push_back(std::move(level));
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// DDS

constexpr DWORD kDdsMagic = XxxMakeFourCC('D', 'D', 'S', ' ');
constexpr DWORD kDdsMipMapCount = 0x20000;
constexpr DWORD kDdpfAlphaPixels = 0x1, kDdpfAlpha = 0x2, kDdpfFourCC = 0x4, kDdpfRgb = 0x40,
                kDdpfLuminance = 0x20000;
constexpr DWORD kDdsCaps2CubeMap = 0x200, kDdsCaps2Volume = 0x200000;

// A pixel layout as a DDS header describes it: the bits of a pixel and the mask of each channel.
// An alpha of 0 stands for a format without alpha.
struct SMaskFormat {
  D3DFORMAT format;
  DWORD bits, red, green, blue, alpha;
};

// Rows are matched on every field, so formats that differ only in alpha, such as A8R8G8B8 and
// X8R8G8B8, need a row each. A layout that is not listed is refused by ReadDds.
constexpr SMaskFormat kDdsMaskFormats[] = {
    {D3DFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
    {D3DFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
    {D3DFMT_X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {D3DFMT_A2R10G10B10, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u},
    {D3DFMT_A2B10G10R10, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000u},
    {D3DFMT_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
    {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {D3DFMT_A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {D3DFMT_X4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0},
    {D3DFMT_A8R3G3B2, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {D3DFMT_R3G3B2, 8, 0xE0, 0x1C, 0x3, 0},
};

// pf points at the 32-byte pixel format block within the header, and the caller must have made
// sure that all of it is there. D3DFMT_UNKNOWN means that the file cannot be read.
D3DFORMAT DdsFormat(const BYTE* pf) {
  const DWORD flags = Read32(pf + 4), fourCC = Read32(pf + 8), bits = Read32(pf + 12);
  const DWORD red = Read32(pf + 16), green = Read32(pf + 20), blue = Read32(pf + 24), alpha = Read32(pf + 28);
  if (flags & kDdpfFourCC) {
    // The D3DFMT_DXT values are the four-character codes themselves, which is why the code can be
    // cast to the format.
    switch (fourCC) {
      case D3DFMT_DXT1:
      case D3DFMT_DXT2:
      case D3DFMT_DXT3:
      case D3DFMT_DXT4:
      case D3DFMT_DXT5:
        return static_cast<D3DFORMAT>(fourCC);
      default:
        return D3DFMT_UNKNOWN;
    }
  }
  // The alpha mask counts only when a flag announces it. A 32-bit file with the usual colour masks
  // and 0xFF000000 in the alpha field is A8R8G8B8 with the flag and X8R8G8B8 without it.
  const DWORD alphaMask = (flags & (kDdpfAlphaPixels | kDdpfAlpha)) ? alpha : 0;
  // Luminance files describe their grey channel in the red mask; green and blue are not looked at.
  if (flags & kDdpfLuminance) {
    if (bits == 8 && red == 0xFF && alphaMask == 0) return D3DFMT_L8;
    if (bits == 16 && red == 0xFF && alphaMask == 0xFF00) return D3DFMT_A8L8;
    if (bits == 8 && red == 0xF && alphaMask == 0xF0) return D3DFMT_A4L4;
    return D3DFMT_UNKNOWN;
  }
  if ((flags & kDdpfAlpha) && !(flags & kDdpfRgb)) return bits == 8 && alpha == 0xFF ? D3DFMT_A8 : D3DFMT_UNKNOWN;
  if (!(flags & kDdpfRgb)) return D3DFMT_UNKNOWN;
  for (const SMaskFormat& f : kDdsMaskFormats) {
    if (f.bits == bits && f.red == red && f.green == green && f.blue == blue && f.alpha == alphaMask) return f.format;
  }
  return D3DFMT_UNKNOWN;
}

// Counts levels until both sides have shrunk to nothing: 256 x 64 gives 9, 5 x 3 gives 3 and 1 x 1
// gives 1. Sides must have passed SideOk, so the result is at most 15 and the shifts stay within
// the width of a UINT.
UINT FullChain(UINT width, UINT height) {
  UINT levels = 1;
  while ((width >> levels) > 0 || (height >> levels) > 0) ++levels;
  return levels;
}

HRESULT ReadDds(const BYTE* data, size_t size, bool pixels, UINT maxLevels, SXxxImageFile* image) {
  // 128 bytes are the magic of 4 and the header of 124, which states its own size at 4 and that of
  // its pixel format block at 76. Level 0 starts right behind them.
  if (size < 128 || Read32(data) != kDdsMagic || Read32(data + 4) != 124 || Read32(data + 76) != 32) {
    return D3DXERR_INVALIDDATA;
  }
  const DWORD flags = Read32(data + 8);
  const UINT height = Read32(data + 12), width = Read32(data + 16);
  const DWORD caps2 = Read32(data + 112);
  if (!SideOk(width) || !SideOk(height) || (caps2 & (kDdsCaps2CubeMap | kDdsCaps2Volume)) != 0) {
    return D3DXERR_INVALIDDATA;
  }
  const D3DFORMAT format = DdsFormat(data + 76);
  if (format == D3DFMT_UNKNOWN) return D3DXERR_INVALIDDATA;
  UINT levels = 1;
  if ((flags & kDdsMipMapCount) != 0 && Read32(data + 28) > 1) levels = Read32(data + 28);
  // This also bounds the shifts by level in both loops below, since a count from the file could
  // otherwise exceed 31.
  if (levels > FullChain(width, height)) return D3DXERR_INVALIDDATA;
  // Every level must be present.
  size_t offset = 128;
  for (UINT level = 0; level < levels; ++level) {
    // A side stops at 1 while the other goes on shrinking: 8 x 2 is followed by 4 x 1, 2 x 1 and 1
    // x 1.
    const UINT w = width >> level ? width >> level : 1, h = height >> level ? height >> level : 1;
    const size_t bytes = static_cast<size_t>(XxxD3DPackedRowBytes(format, w)) * XxxD3DRowCount(format, h);
    // offset never passes size, because it grows only after this test; so size - offset cannot
    // wrap here, and the copying loop needs no checks of its own.
    if (bytes > size - offset) return D3DXERR_INVALIDDATA;
    offset += bytes;
  }
  image->info = MakeInfo(width, height, levels, format, D3DXIFF_DDS);
  if (!pixels) return D3D_OK;
  offset = 128;
  // maxLevels limits only what is copied. The description keeps the file's count, so
  // info.MipLevels can be larger than the number of levels returned.
  for (UINT level = 0; level < levels && level < maxLevels; ++level) {
    SXxxImageLevel out;
    out.format = format;
    out.width = width >> level ? width >> level : 1;
    out.height = height >> level ? height >> level : 1;
    out.pitch = XxxD3DPackedRowBytes(format, out.width);
    const size_t bytes = static_cast<size_t>(out.pitch) * XxxD3DRowCount(format, out.height);
    out.bits.assign(data + offset, data + offset + bytes);
    offset += bytes;
    image->levels.push_back(std::move(out));
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// PNG, JPEG and BMP

bool StartsWith(const BYTE* data, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

// ---------------------------------------------------------------------------
// JPEG scans, walked without their pixels: the decoder fills a scan that ends
// early with zeros, so every scan is checked to hold all of its blocks before
// anything is allocated for the picture.

WORD Read16Be(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

// A table as the file stores it. The codes themselves are not stored: they follow from the counts,
// with the symbols listed from the shortest code to the longest.
struct SJpegHuffman {
  bool defined = false;
  int counts[17] = {};  // codes of each length 1 to 16
  BYTE symbols[256] = {};
};

// h and v are the sampling factors, 1 to 4, from the frame header. The two table numbers belong to
// the current scan, and Scan sets them anew whenever it names the component.
struct SJpegComponent {
  int id = 0, h = 1, v = 1;
  int dcTable = 0, acTable = 0;
};

// The bits of a scan's entropy-coded data; stuffed 0xFF 0x00 pairs give
// 0xFF, any other marker ends the data.
class CJpegBits {
 public:
  CJpegBits(const BYTE* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}
  // False when the data has ended.
  bool Bit(int* bit) {
    if (m_left == 0) {
      if (m_at >= m_size || m_ended) return false;
      BYTE b = m_data[m_at];
      if (b == 0xFF) {
        // m_at stays on the 0xFF of the marker, where Restart and End expect to find it. m_ended
        // makes further reads fail until a restart clears it.
        if (m_at + 1 >= m_size || m_data[m_at + 1] != 0) {
          m_ended = true;
          return false;
        }
        ++m_at;
      }
      ++m_at;
      m_byte = b;
      m_left = 8;
    }
    --m_left;
    *bit = (m_byte >> m_left) & 1;
    return true;
  }
  // Goes bit by bit rather than moving m_at, so that stuffed bytes and markers on the way are
  // noticed.
  bool Skip(int n) {
    int bit = 0;
    for (int i = 0; i < n; ++i) {
      if (!Bit(&bit)) return false;
    }
    return true;
  }
  bool Bits(int n, int* value) {
    *value = 0;
    int bit = 0;
    for (int i = 0; i < n; ++i) {
      if (!Bit(&bit)) return false;
      *value = (*value << 1) | bit;
    }
    return true;
  }
  // Walks the canonical code one length at a time: first is the lowest code of the length, index
  // the place of its symbol. With two codes of length 2 (00, 01) and one of length 3, the bits 100
  // fail at length 2 since 2 - 0 is not below 2; then first becomes (0 + 2) << 1 = 4 and index 2,
  // and 4 - 4 = 0 picks symbols[2].
  bool Decode(const SJpegHuffman& table, int* symbol) {
    int code = 0, first = 0, index = 0, bit = 0;
    for (int length = 1; length <= 16; ++length) {
      if (!Bit(&bit)) return false;
      code = (code << 1) | bit;
      if (code - first < table.counts[length]) {
        *symbol = table.symbols[index + code - first];
        return true;
      }
      index += table.counts[length];
      first = (first + table.counts[length]) << 1;
    }
    // Sixteen bits matched no code, which happens with damaged data or with a table that leaves
    // codes unassigned.
    return false;
  }
  // A restart: the rest of the byte is padding and a restart marker follows.
  bool Restart() {
    m_left = 0;
    m_ended = false;
    if (m_at + 1 >= m_size || m_data[m_at] != 0xFF || m_data[m_at + 1] < 0xD0 || m_data[m_at + 1] > 0xD7) {
      return false;
    }
    m_at += 2;
    return true;
  }
  // The first byte after the data: the next marker.
  size_t End() const {
    // Stuffed pairs and restart markers are stepped over as part of the data. This also works from
    // the very start of a scan, which is how scans that are not walked get passed over. With no
    // marker left it stops near the end of the file, where Run then fails.
    size_t at = m_at;
    while (at + 1 < m_size && !(m_data[at] == 0xFF && m_data[at + 1] != 0 &&
                                (m_data[at + 1] < 0xD0 || m_data[at + 1] > 0xD7))) {
      ++at;
    }
    return at;
  }

 private:
  const BYTE* m_data;
  size_t m_size;
  // The next byte to load; m_byte holds the one in use and m_left its bits not yet given out,
  // highest first.
  size_t m_at;
  BYTE m_byte = 0;
  int m_left = 0;
  bool m_ended = false;
};

// Goes through a JPEG's segments in file order, keeping the frame, the Huffman tables and the
// restart interval that the scans after them depend on. An object serves for one Run.
class CJpegWalk {
 public:
  CJpegWalk(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

  bool Run() {
    // Steps over the two bytes of the start marker, which ReadCodecFile has already matched.
    size_t at = 2;
    bool scanned = false;
    while (true) {
      while (at < m_size && m_data[at] == 0xFF && at + 1 < m_size && m_data[at + 1] == 0xFF) ++at;  // fill bytes
      if (at + 1 >= m_size || m_data[at] != 0xFF) return false;
      const BYTE marker = m_data[at + 1];
      at += 2;
      // The end marker counts only after at least one scan; a file of headers alone is refused.
      if (marker == 0xD9) return scanned;  // the end of the picture
      if (marker >= 0xD0 && marker <= 0xD7) return false;
      if (at + 2 > m_size) return false;
      const size_t length = Read16Be(m_data + at);
      // The length includes its own two bytes, so less than 2 is impossible, and the rest of the
      // segment must lie within the file.
      if (length < 2 || length > m_size - at) return false;
      const BYTE* segment = m_data + at + 2;
      const size_t bytes = length - 2;
      // Moved on before the segment is handled: for a scan this is the first byte of its
      // entropy-coded data, and Scan gives back where that data ends.
      at += length;
      if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
        // One frame to a picture. A second would change the components and sizes that earlier
        // scans were checked against.
        if (m_frame || !Frame(segment, bytes, marker == 0xC2)) return false;
      } else if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
        return false;  // lossless and arithmetic-coded pictures are not read
      } else if (marker == 0xC4) {
        if (!Tables(segment, bytes)) return false;
      } else if (marker == 0xDD) {
        if (bytes != 2) return false;
        m_restart = Read16Be(segment);
      } else if (marker == 0xDA) {
        if (!m_frame) return false;
        size_t end = 0;
        if (!Scan(segment, bytes, at, &end)) return false;
        at = end;
        scanned = true;
      }
    }
  }

 private:
  bool Frame(const BYTE* p, size_t n, bool progressive) {
    if (n < 6) return false;
    m_height = Read16Be(p + 1);
    m_width = Read16Be(p + 3);
    const int count = p[5];
    // A height of 0, by which JPEG leaves the height to a later segment, is refused: the number of
    // blocks could not be worked out.
    if (m_width == 0 || m_height == 0 || count < 1 || count > 4 || n < 6 + 3 * static_cast<size_t>(count)) {
      return false;
    }
    m_components.clear();
    for (int i = 0; i < count; ++i) {
      SJpegComponent c;
      c.id = p[6 + 3 * i];
      c.h = p[7 + 3 * i] >> 4;
      c.v = p[7 + 3 * i] & 15;
      if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
      m_hMax = std::max(m_hMax, c.h);
      m_vMax = std::max(m_vMax, c.v);
      m_components.push_back(c);
    }
    m_progressive = progressive;
    m_frame = true;
    return true;
  }

  bool Tables(const BYTE* p, size_t n) {
    size_t at = 0;
    while (at < n) {
      // A table begins with one byte for its kind (0 DC, 1 AC) and slot, then 16 counts. One
      // segment may hold several tables.
      if (n - at < 17) return false;
      const int kind = p[at] >> 4, slot = p[at] & 15;
      if (kind > 1 || slot > 3) return false;
      SJpegHuffman& table = m_tables[kind][slot];
      // A file may define a slot again between scans; the old counts and symbols must not show
      // through.
      table = SJpegHuffman{};
      int total = 0;
      for (int length = 1; length <= 16; ++length) {
        table.counts[length] = p[at + length];
        total += table.counts[length];
      }
      at += 17;
      // Keeps the copy inside both the 256 symbols and the segment, and Decode's index inside the
      // symbols.
      if (total > 256 || n - at < static_cast<size_t>(total)) return false;
      std::memcpy(table.symbols, p + at, static_cast<size_t>(total));
      at += static_cast<size_t>(total);
      table.defined = true;
    }
    return true;
  }

  // One block's coefficients from ss to se: a first scan's DC and AC codes
  // (with its runs of empty blocks), or a DC refinement's one bit.
  bool Block(CJpegBits& bits, const SJpegComponent& c, int ss, int se, int ah) {
    int symbol = 0, value = 0;
    if (ss == 0) {
      if (ah != 0) return bits.Skip(1);
      // The DC symbol is the number of value bits that follow it, so these are skipped unread.
      if (!bits.Decode(m_tables[0][c.dcTable], &symbol) || symbol > 15 || !bits.Skip(symbol)) return false;
      if (se == 0) return true;
      ss = 1;
    }
    // An earlier block announced that this one has nothing in the band, so it takes no bits at
    // all.
    if (m_eobRun > 0) {
      --m_eobRun;
      return true;
    }
    for (int k = ss; k <= se;) {
      if (!bits.Decode(m_tables[1][c.acTable], &symbol)) return false;
      const int run = symbol >> 4, length = symbol & 15;
      if (length == 0) {
        if (run < 15) {
          if (m_progressive && run > 0) {
            if (!bits.Bits(run, &value)) return false;
            // The run includes the present block, hence the less one. With run 2 and extra bits 01
            // it covers 4 + 1 = 5 blocks: this one and the 4 left in m_eobRun.
            m_eobRun = (1 << run) - 1 + value;
          }
          return true;
        }
        // A run of 15 with length 0 stands for 16 zero coefficients, and the block goes on.
        // Shorter runs with length 0 end it.
        k += 16;
      } else {
        if (!bits.Skip(length)) return false;
        k += run + 1;
      }
    }
    return true;
  }

  bool Scan(const BYTE* p, size_t n, size_t data, size_t* end) {
    if (n < 1) return false;
    const size_t count = p[0];
    // The segment is one count byte, two bytes for each component and three closing bytes, which
    // is where 4 + 2 * count comes from.
    if (count < 1 || count > m_components.size() || n != 4 + 2 * count) return false;
    std::vector<const SJpegComponent*> members;
    for (size_t i = 0; i < count; ++i) {
      SJpegComponent* found = nullptr;
      for (SJpegComponent& c : m_components) {
        if (c.id == p[1 + 2 * i]) found = &c;
      }
      if (found == nullptr) return false;
      found->dcTable = p[2 + 2 * i] >> 4;
      found->acTable = p[2 + 2 * i] & 15;
      if (found->dcTable > 3 || found->acTable > 3) return false;
      members.push_back(found);
    }
    const int ss = p[1 + 2 * count], se = p[2 + 2 * count], ah = p[3 + 2 * count] >> 4;
    // ss and se are the first and last coefficient of the scan, and ah is nonzero in a refinement.
    // A sequential picture must code the whole block at once.
    if (ss > 63 || se > 63 || ss > se || (!m_progressive && (ss != 0 || se != 63 || ah != 0))) return false;
    // A progressive picture's scans of AC coefficients hold one component.
    if (m_progressive && ss > 0 && count != 1) return false;
    CJpegBits bits(m_data, m_size, data);
    // A progressive picture's first scan of each band (DC or AC) and its DC
    // refinements (one bit a block) are walked block by block like a
    // sequential picture's scan. How many bits an AC refinement takes
    // depends on the coefficients earlier scans made nonzero: those scans
    // are passed over.
    const bool checked = !m_progressive || ah == 0 || ss == 0;
    for (const SJpegComponent* c : members) {
      if (!checked) break;
      // Only tables that Block will use are required: a DC refinement needs none, and a scan
      // ending at coefficient 0 needs no AC table.
      if ((ss == 0 && ah == 0 && !m_tables[0][c->dcTable].defined) || (se > 0 && !m_tables[1][c->acTable].defined)) {
        return false;
      }
    }
    // A run of empty blocks ends with its scan and must not swallow blocks of the next one.
    m_eobRun = 0;
    if (checked) {
      // Blocks in the order of the scan's units: one block of the single
      // component, or every component's blocks of one unit.
      const unsigned long long unitsAcross =
          count == 1 ? (static_cast<unsigned long long>(m_width) * members[0]->h + m_hMax - 1) / m_hMax
                     : static_cast<unsigned long long>(m_width);
      const unsigned long long unitsDown =
          count == 1 ? (static_cast<unsigned long long>(m_height) * members[0]->v + m_vMax - 1) / m_vMax
                     : static_cast<unsigned long long>(m_height);
      // A component alone is counted in its own 8 x 8 blocks, without the padding that shared
      // units need. For 17 x 17 with factors 2 x 2 and 1 x 1, a shared scan has 2 * 2 = 4 units of
      // 16 x 16 pixels, holding 4 blocks of the first component each, while the first component
      // alone has 3 * 3 = 9 blocks.
      const unsigned long long units = count == 1 ? ((unitsAcross + 7) / 8) * ((unitsDown + 7) / 8)
                                                  : ((unitsAcross + 8ull * m_hMax - 1) / (8ull * m_hMax)) *
                                                        ((unitsDown + 8ull * m_vMax - 1) / (8ull * m_vMax));
      for (unsigned long long unit = 0; unit < units; ++unit) {
        // Restarts fall between groups of m_restart units, so none is expected before the first
        // unit or after the last. An interval of 0 means no restarts.
        if (m_restart != 0 && unit != 0 && unit % m_restart == 0) {
          if (!bits.Restart()) return false;
          m_eobRun = 0;
        }
        for (const SJpegComponent* c : members) {
          const int blocks = count == 1 ? 1 : c->h * c->v;
          for (int b = 0; b < blocks; ++b) {
            if (!Block(bits, *c, ss, se, ah)) return false;
          }
        }
      }
    }
    *end = bits.End();
    return true;
  }

  const BYTE* m_data;
  size_t m_size;
  bool m_frame = false;
  bool m_progressive = false;
  UINT m_width = 0, m_height = 0;
  int m_hMax = 1, m_vMax = 1;
  unsigned m_restart = 0;
  int m_eobRun = 0;
  std::vector<SJpegComponent> m_components;
  // Indexed by kind (0 DC, 1 AC) and slot. Tables stay in force from scan to scan until a segment
  // replaces them.
  SJpegHuffman m_tables[2][4];
};

// Every scan holds all of its blocks and the end marker follows the last.
bool JpegComplete(const BYTE* data, size_t size) { return CJpegWalk(data, size).Run(); }

// A PNG file's pixel rows as the deflate stream must give them, against
// the most that its compressed bytes can give (a deflate stream expands
// at most about 1032 times): a small file that claims a huge picture is
// refused before the decoder allocates for it.
bool PngPlausible(const BYTE* data, size_t size) {
  // 33 bytes are the signature of 8 and the whole IHDR chunk of 25, which holds the fields read
  // next.
  if (size < 33) return false;
  const unsigned long long width = Read32Be(data + 16), height = Read32Be(data + 20);
  const unsigned depth = data[24], colourType = data[25];
  unsigned channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return false;
  }
  // Bits are rounded up to bytes and one filter byte is added for the row: 100 pixels of 8-bit RGB
  // take 300 + 1 = 301.
  const unsigned long long rowBytes = (width * channels * depth + 7) / 8 + 1;
  unsigned long long compressed = 0;
  for (size_t at = 8; at + 8 <= size;) {
    const unsigned long long length = Read32Be(data + at);
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) compressed += length;
    if (length > size - at - 8) break;
    // Besides its data a chunk has 12 bytes: length, type and checksum.
    at += 12 + static_cast<size_t>(length);
  }
  // 10000 x 10000 pixels of 8-bit RGB are 300010000 bytes of rows, which divided by 1032 is
  // 290707; the file is refused if its IDAT chunks declare fewer than 290691 bytes. The 16 is
  // slack for small pictures.
  return rowBytes * height / 1032 <= compressed + 16;
}

// Uncompressed and bit-field BMP rows must all be present; the decoder would
// read missing bytes as zero. Other compression kinds are refused: the
// decoder reads an unknown kind as uncompressed, so a few bytes declaring a
// huge picture would be decoded from nothing.
bool BmpComplete(const BYTE* data, size_t size, UINT width, UINT height) {
  if (size < 34) return false;
  const DWORD pixelOffset = Read32(data + 10);
  const UINT bits = Read16(data + 28);
  const DWORD compression = Read32(data + 30);
  if (compression != 0 && compression != 3) return false;
  // BMP rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which become 3 * 4 = 12
  // bytes.
  const unsigned long long rowBytes = (static_cast<unsigned long long>(width) * bits + 31) / 32 * 4;
  // The offset is tested first, so that the subtraction after it cannot wrap.
  return pixelOffset <= size && rowBytes * height <= size - pixelOffset;
}

// checked: the same bytes have passed this reading without pixels, so the
// completeness checks, whose outcome depends on the bytes alone, are not
// made again.
HRESULT ReadCodecFile(const BYTE* data, size_t size, bool pixels, bool checked, SXxxImageFile* image) {
  D3DXIMAGE_FILEFORMAT kind;
  if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) {
    kind = D3DXIFF_PNG;
  } else if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
    kind = D3DXIFF_JPG;
  } else if (StartsWith(data, size, "BM", 2)) {
    kind = D3DXIFF_BMP;
  } else {
    return D3DXERR_INVALIDDATA;
  }
  SXxxCodecInfo codec;
  // Reads only the description, so oversized pictures are turned away before the decoder makes
  // room for pixels.
  if (!XxxCodecInfo(data, size, &codec) || !SideOk(static_cast<UINT>(codec.width)) ||
      !SideOk(static_cast<UINT>(codec.height))) {
    return D3DXERR_INVALIDDATA;
  }
  const UINT width = static_cast<UINT>(codec.width), height = static_cast<UINT>(codec.height);
  D3DFORMAT format = codec.channels == 4 ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
  if (kind == D3DXIFF_JPG) {
    if (!checked && !JpegComplete(data, size)) return D3DXERR_INVALIDDATA;
    format = codec.channels == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
  } else if (kind == D3DXIFF_PNG) {
    if (!checked && !PngPlausible(data, size)) return D3DXERR_INVALIDDATA;
    if (codec.channels == 1) format = D3DFMT_L8;
    if (codec.channels == 2) format = D3DFMT_A8L8;
  } else {
    if (!checked && !BmpComplete(data, size, width, height)) return D3DXERR_INVALIDDATA;
    // The format comes from the header's own bit count, because the decoder's channel count does
    // not tell a colour-mapped or 16-bit file from a 24-bit one.
    const UINT bits = Read16(data + 28);
    if (bits <= 8) format = D3DFMT_P8;
    if (bits == 16) format = D3DFMT_X1R5G5B5;
    if (bits == 32) format = codec.channels == 4 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
  image->info = MakeInfo(width, height, 1, format, kind);
  if (!pixels) return D3D_OK;
  SXxxImageLevel level;
  // The decoder delivers B, G, R, A for every kind, so the level's format can differ from the
  // file's format in info.
  level.format = D3DFMT_A8R8G8B8;
  level.width = width;
  level.height = height;
  level.pitch = width * 4;
  if (!XxxCodecDecodeBgra(data, size, codec.width, codec.height, &level.bits)) return D3DXERR_INVALIDDATA;
  image->levels.push_back(std::move(level));
  return D3D_OK;
}

HRESULT ReadAny(const BYTE* data, size_t size, bool pixels, bool checked, UINT maxLevels, SXxxImageFile* image) {
  if (data == nullptr || size == 0) return D3DXERR_INVALIDDATA;
  if (StartsWith(data, size, "DDS ", 4)) return ReadDds(data, size, pixels, maxLevels, image);
  // TGA has no magic: it is what is left (the other magics are no valid
  // TGA header).
  if (StartsWith(data, size, "\x89PNG", 4) || StartsWith(data, size, "\xFF\xD8\xFF", 3) ||
      StartsWith(data, size, "BM", 2)) {
    return ReadCodecFile(data, size, pixels, checked, image);
  }
  // A file of an unknown kind ends up here too and is refused when its bytes make no acceptable
  // TGA header.
  return ReadTga(data, size, pixels, image);
}

}  // namespace

// info is written only on success and may be null, which turns the call into a mere check of the
// file.
HRESULT XxxD3DXReadImageInfo(const BYTE* data, size_t size, D3DXIMAGE_INFO* info) {
  SXxxImageFile image;
  const HRESULT result = ReadAny(data, size, false, false, 0, &image);
  if (result == D3D_OK && info != nullptr) *info = image.info;
  return result;
}

// infoRead may be true only if XxxD3DXReadImageInfo succeeded on these very bytes, since it drops
// the completeness checks for PNG, JPEG and BMP. A maxLevels of 0 is taken as 1, so a success
// gives at least level 0.
HRESULT XxxD3DXReadImageFile(const BYTE* data, size_t size, UINT maxLevels, bool infoRead, SXxxImageFile* image) {
  *image = SXxxImageFile{};
  const HRESULT result = ReadAny(data, size, true, infoRead, maxLevels < 1 ? 1 : maxLevels, image);
  // A reader can fail after it has filled in the description, as TGA does on a bad packet;
  // clearing keeps a half-read image from the caller.
  if (result != D3D_OK) *image = SXxxImageFile{};
  return result;
}
