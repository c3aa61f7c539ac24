// The picture's mip chain, its GTEX image, its TGA image and its BMP image.
#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "tools/model/ModelText.h"

namespace {

// Shift 24 gives alpha, 16 red, 8 green and 0 blue.
DWORD ModelPictureChannel(DWORD texel, int shift) { return (texel >> shift) & 0xFFu; }

// The writers index Texels by width and height without further checks, so they call this first.
// The sides are widened before the product, which keeps it from overflowing int.
bool ModelPictureHasTexels(const SModelPicture& picture) {
  return picture.iWidth > 0 && picture.iHeight > 0 &&
         picture.Texels.size() == static_cast<std::size_t>(picture.iWidth) * static_cast<std::size_t>(picture.iHeight);
}

// A little-endian word of 2 or 4 bytes.
void ModelPicturePut(std::vector<BYTE>* pOut, DWORD value, int bytes) {
  // The lowest byte goes first: 54 in four bytes is 36 00 00 00 in hexadecimal.
  for (int i = 0; i < bytes; ++i) pOut->push_back(static_cast<BYTE>(value >> (8 * i)));
}

// The next smaller level: each texel the average of (up to) 2 x 2 texels.
SModelPicture ModelPictureHalf(const SModelPicture& above) {
  SModelPicture half;
  // A side of 1 stays 1 while the other goes on shrinking: 8 x 2 gives 4 x 1, then 2 x 1, then 1 x
  // 1.
  half.iWidth = above.iWidth > 1 ? above.iWidth / 2 : 1;
  half.iHeight = above.iHeight > 1 ? above.iHeight / 2 : 1;
  half.Texels.resize(static_cast<std::size_t>(half.iWidth) * static_cast<std::size_t>(half.iHeight));
  // Along a side that is already 1 the step is 1 and the offset below stays 0, so the same texel
  // is read twice. The sum thus has four terms in any case, and dividing by 4 stays right: for a 2
  // x 1 level, a + b + a + b over 4 is the average of a and b.
  const int stepX = above.iWidth > 1 ? 2 : 1;
  const int stepY = above.iHeight > 1 ? 2 : 1;
  for (int y = 0; y < half.iHeight; ++y) {
    for (int x = 0; x < half.iWidth; ++x) {
      DWORD texel = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        DWORD sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const int sx = x * stepX + (stepX == 2 ? dx : 0);
            const int sy = y * stepY + (stepY == 2 ? dy : 0);
            sum += ModelPictureChannel(above.Texels[static_cast<std::size_t>(sy) * above.iWidth + sx], shift);
          }
        }
        // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45 / 4 gives 11 where 43 /
        // 4 would give 10. A channel cannot spill into its neighbour, since (1020 + 2) / 4 is 255.
        texel |= ((sum + 2) / 4) << shift;
      }
      half.Texels[static_cast<std::size_t>(y) * half.iWidth + x] = texel;
    }
  }
  return half;
}

}  // namespace

// Level 0 is a copy of the picture and the last level is 1 x 1, so a 4 x 4 picture gives three
// levels. An empty result means that the sides are not positive or do not match the texel count.
std::vector<SModelPicture> ModelPictureLevels(const SModelPicture& picture) {
  std::vector<SModelPicture> levels;
  if (picture.iWidth <= 0 || picture.iHeight <= 0 ||
      picture.Texels.size() != static_cast<std::size_t>(picture.iWidth) * static_cast<std::size_t>(picture.iHeight)) {
    return levels;
  }
  levels.push_back(picture);
  while (levels.back().iWidth > 1 || levels.back().iHeight > 1) levels.push_back(ModelPictureHalf(levels.back()));
  return levels;
}

DWORD ModelPictureToGtex(CW3Device* pDevice, const SModelPicture& picture, std::vector<BYTE>* pOut) {
  // Bitmaps may have sides that are no power of two, so they get no mip chain and no texture.
  if (picture.bBitmap) return XXX_E_BADFORMAT;
  const std::vector<SModelPicture> levels = ModelPictureLevels(picture);
  if (levels.empty()) return XXX_E_BADFORMAT;
  // A picture without a see-through texel is opaque: without an alpha
  // channel its materials draw as solid ones, not as blended ones.
  const bool opaque = std::all_of(picture.Texels.begin(), picture.Texels.end(),
                                  [](DWORD texel) { return (texel >> 24) == 0xFFu; });
  const D3DFORMAT format = opaque ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
  CW3Texture* texture = nullptr;
  DWORD result = pDevice->CreateTexture(&texture, static_cast<UINT>(picture.iWidth), static_cast<UINT>(picture.iHeight),
                                        format, static_cast<UINT>(levels.size()));
  if (result != XXX_OK) return result;
  // Level numbers match the indexes in levels, because the texture was created with exactly that
  // many. A failed lock or unlock ends the loop with its code in result, and the image is then not
  // written.
  for (std::size_t level = 0; level < levels.size() && result == XXX_OK; ++level) {
    const SModelPicture& source = levels[level];
    SW3TextureLock lock{};
    result = texture->LockLevel(static_cast<UINT>(level), false, &lock, nullptr);
    if (result != XXX_OK) break;
    for (int y = 0; y < source.iHeight; ++y) {
      // Copied row by row because the locked surface may have rows longer than the texels need:
      // lines there begin nPitch bytes apart, while the picture's rows lie directly behind each
      // other.
      std::memcpy(static_cast<BYTE*>(lock.pBits) + static_cast<std::size_t>(y) * lock.nPitch,
                  source.Texels.data() + static_cast<std::size_t>(y) * source.iWidth,
                  static_cast<std::size_t>(source.iWidth) * 4);
    }
    result = texture->UnlockRect(static_cast<UINT>(level));
  }
  if (result == XXX_OK) {
    // The picture text is no image file of a known kind: the description
    // names the plain bitmap.
    D3DXIMAGE_INFO info{};
    info.Width = static_cast<UINT>(picture.iWidth);
    info.Height = static_cast<UINT>(picture.iHeight);
    info.Depth = 1;
    info.MipLevels = static_cast<UINT>(levels.size());
    info.Format = format;
    info.ResourceType = D3DRTYPE_TEXTURE;
    info.ImageFileFormat = D3DXIFF_BMP;
    result = W3WriteGtex(texture->PeekD3DTexture(), info, pOut);
  }
  // Reached from success and from each failure after CreateTexture, so the reference is given back
  // once. A return placed inside the loop would leak it.
  texture->Release();
  return result;
}

DWORD ModelPictureToTga(const SModelPicture& picture, std::vector<BYTE>* pOut) {
  pOut->clear();
  // The header holds each side in 16 bits, so a larger one could not be written without being cut.
  if (picture.bBitmap || !ModelPictureHasTexels(picture) || picture.iWidth > 0xFFFF || picture.iHeight > 0xFFFF) {
    return XXX_E_BADFORMAT;
  }
  pOut->reserve(18 + picture.Texels.size() * 4);
  const BYTE header[18] = {0,  // no identification field
                           0,  // no colour map
                           2,  // uncompressed true colour
                           0, 0, 0, 0, 0,  // colour map: first entry, length, entry size
                           0, 0, 0, 0,     // origin x, y
                           static_cast<BYTE>(picture.iWidth), static_cast<BYTE>(picture.iWidth >> 8),
                           static_cast<BYTE>(picture.iHeight), static_cast<BYTE>(picture.iHeight >> 8),
                           32,     // bits a texel
                           0x28};  // rows from the top, 8 alpha bits
  pOut->insert(pOut->end(), header, header + sizeof(header));
  // Lowest byte first gives blue, green, red, alpha, the order a 32-bit TGA stores. The rows need
  // no turning, since the header declares the first one to be the top.
  for (const DWORD texel : picture.Texels) {
    pOut->push_back(static_cast<BYTE>(texel));
    pOut->push_back(static_cast<BYTE>(texel >> 8));
    pOut->push_back(static_cast<BYTE>(texel >> 16));
    pOut->push_back(static_cast<BYTE>(texel >> 24));
  }
  return XXX_OK;
}

DWORD ModelPictureToBmp(const SModelPicture& picture, std::vector<BYTE>* pOut) {
  pOut->clear();
  if (!ModelPictureHasTexels(picture)) return XXX_E_BADFORMAT;
  // A BMP row is padded to a multiple of four bytes: 5 texels take 15 bytes and (15 + 3) & ~3
  // makes 16, while 4 texels take 12 and stay at 12.
  const DWORD rowBytes = (static_cast<DWORD>(picture.iWidth) * 3 + 3) & ~3u;
  const DWORD pixelBytes = rowBytes * static_cast<DWORD>(picture.iHeight);
  constexpr DWORD kHeaders = 14 + 40;
  pOut->reserve(kHeaders + pixelBytes);
  // The file header: "BM", the file's size, two reserved words, where the
  // texels begin.
  pOut->push_back('B');
  pOut->push_back('M');
  // For 5 x 2 texels this is 54 + 16 * 2 = 86 bytes.
  ModelPicturePut(pOut, kHeaders + pixelBytes, 4);
  ModelPicturePut(pOut, 0, 4);
  ModelPicturePut(pOut, kHeaders, 4);
  // The information header: its size, width, height (rows from the
  // bottom), one plane, 24 bits, no compression, the texels' size, 2835
  // texels a metre (72 a inch) both ways, no palette.
  ModelPicturePut(pOut, 40, 4);
  ModelPicturePut(pOut, static_cast<DWORD>(picture.iWidth), 4);
  ModelPicturePut(pOut, static_cast<DWORD>(picture.iHeight), 4);
  ModelPicturePut(pOut, 1, 2);
  ModelPicturePut(pOut, 24, 2);
  ModelPicturePut(pOut, 0, 4);
  ModelPicturePut(pOut, pixelBytes, 4);
  ModelPicturePut(pOut, 2835, 4);
  ModelPicturePut(pOut, 2835, 4);
  ModelPicturePut(pOut, 0, 4);
  ModelPicturePut(pOut, 0, 4);
  // A positive height in the header means that the bottom row comes first, so the rows are walked
  // backwards.
  for (int y = picture.iHeight - 1; y >= 0; --y) {
    const DWORD* row = picture.Texels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.iWidth);
    // Three bytes of each texel go out as blue, green and red; the alpha is dropped.
    for (int x = 0; x < picture.iWidth; ++x) ModelPicturePut(pOut, row[x] & 0x00FFFFFFu, 3);
    for (DWORD pad = static_cast<DWORD>(picture.iWidth) * 3; pad < rowBytes; ++pad) pOut->push_back(0);
  }
  return XXX_OK;
}

namespace {

void ModelPicturePutBig(std::vector<BYTE>* pOut, DWORD value) {
  // PNG wants the highest byte first: 256 becomes 00 00 01 00.
  for (int shift = 24; shift >= 0; shift -= 8) pOut->push_back(static_cast<BYTE>(value >> shift));
}

// A PNG chunk: its length, its type and data, and the CRC-32 of those two.
void ModelPicturePngChunk(std::vector<BYTE>* pOut, const char* pszType, const std::vector<BYTE>& data) {
  ModelPicturePutBig(pOut, static_cast<DWORD>(data.size()));
  // Marked after the length is written, because the checksum covers the type and the data but not
  // the length.
  const std::size_t start = pOut->size();
  pOut->insert(pOut->end(), pszType, pszType + 4);
  pOut->insert(pOut->end(), data.begin(), data.end());
  const uLong crc = crc32(0L, pOut->data() + start, static_cast<uInt>(pOut->size() - start));
  ModelPicturePutBig(pOut, static_cast<DWORD>(crc));
}

}  // namespace

DWORD ModelPictureToPng(const SModelPicture& picture, std::vector<BYTE>* pOut) {
  pOut->clear();
  if (!ModelPictureHasTexels(picture)) return XXX_E_BADFORMAT;
  std::vector<BYTE> raw;
  // Each row takes four bytes a texel and one filter byte: 3 x 2 texels need 2 * 13 = 26 bytes.
  raw.reserve(static_cast<std::size_t>(picture.iHeight) * (static_cast<std::size_t>(picture.iWidth) * 4 + 1));
  for (int y = 0; y < picture.iHeight; ++y) {
    raw.push_back(0);  // no filter
    const DWORD* row = picture.Texels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.iWidth);
    for (int x = 0; x < picture.iWidth; ++x) {
      // PNG stores red, green, blue, alpha, so the channels are picked out one by one instead of
      // copying the texel's bytes.
      raw.push_back(static_cast<BYTE>(row[x] >> 16));
      raw.push_back(static_cast<BYTE>(row[x] >> 8));
      raw.push_back(static_cast<BYTE>(row[x]));
      raw.push_back(static_cast<BYTE>(row[x] >> 24));
    }
  }
  // On entry to compress packedSize is the room available, on return the bytes used. compressBound
  // gives the worst case, and the resize afterwards cuts off the unused tail, which would
  // otherwise end up in the IDAT chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<BYTE> packed(packedSize);
  if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return XXX_E_BADFORMAT;
  packed.resize(packedSize);
  *pOut = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> header;
  ModelPicturePutBig(&header, static_cast<DWORD>(picture.iWidth));
  ModelPicturePutBig(&header, static_cast<DWORD>(picture.iHeight));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, red green blue alpha
  // The order is fixed by the format: IHDR first, IEND last. IEND has no data, so its length is 0
  // and its checksum covers the type alone.
  ModelPicturePngChunk(pOut, "IHDR", header);
  ModelPicturePngChunk(pOut, "IDAT", packed);
  ModelPicturePngChunk(pOut, "IEND", {});
  return XXX_OK;
}
