#include "platform/d3d9/D3DXCodecs.h"

#include <squish.h>

#include <cstdlib>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
// Blocks start zeroed: a damaged file that leaves part of the decoder's
// buffers unwritten then decodes the same way every time.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)
#include <stb/stb_image.h>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace {

// A PNG file's chunks each declare their length before their bytes; the
// decoder grows its buffers to a declared length before reading it, so a
// chunk that claims more bytes than the file still holds is refused here
// (a few damaged bytes asked for gigabytes). Other formats pass.
bool PngChunksFit(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return true;
  std::size_t at = 8;
  while (size - at >= 12) {
    const std::size_t length = static_cast<std::size_t>(data[at]) << 24 | static_cast<std::size_t>(data[at + 1]) << 16 |
                               static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return true;
}

}  // namespace

bool XxxCodecInfo(const std::uint8_t* data, std::size_t size, SXxxCodecInfo* info) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) == 0) return false;
  info->width = width;
  info->height = height;
  info->channels = channels;
  return width > 0 && height > 0;
}

bool XxxCodecDecodeBgra(const std::uint8_t* data, std::size_t size, int expectWidth, int expectHeight,
                        std::vector<std::uint8_t>* bgra) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF || !PngChunksFit(data, size)) return false;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
  if (pixels == nullptr) return false;
  const bool ok = width == expectWidth && height == expectHeight;
  if (ok) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    for (std::size_t i = 0; i < bytes; i += 4) {
      const stbi_uc red = pixels[i];
      pixels[i] = pixels[i + 2];
      pixels[i + 2] = red;
    }
    bgra->assign(pixels, pixels + bytes);
  }
  stbi_image_free(pixels);
  return ok;
}

bool XxxCodecScaleLinear(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
                         int targetWidth, int targetHeight) {
  return stbir_resize_uint8_generic(source, sourceWidth, sourceHeight, 0, target, targetWidth, targetHeight, 0, 4,
                                    STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                    STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

namespace {

int SquishFlags(int kind) {
  switch (kind) {
    case 1:
      return squish::kDxt1;
    case 3:
      return squish::kDxt3;
    default:
      return squish::kDxt5;
  }
}

}  // namespace

void XxxCodecDecodeBlock(int kind, const std::uint8_t* block, std::uint8_t* rgba) {
  squish::Decompress(rgba, block, SquishFlags(kind));
}

void XxxCodecEncodeBlock(int kind, const std::uint8_t* rgba, int mask, std::uint8_t* block) {
  squish::CompressMasked(rgba, mask, block, SquishFlags(kind));
}
