// Small image files built byte by byte from their layouts (TGA, BMP, DDS
// and DXT blocks) or written by stb's encoders (PNG, JPEG), for the D3DX
// image tests and the seeds of the texture fuzz target.
#pragma once

#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace image_fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes* out, unsigned value) {
  out->push_back(static_cast<std::uint8_t>(value));
  out->push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(Bytes* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }

// A TGA file: the 18-byte header, an identification field of idLength
// bytes, the colour map (mapBits bits an entry, first index mapFirst) and
// the pixel data as given (stored or run-length packets).
inline Bytes Tga(unsigned imageType, unsigned bits, unsigned descriptor, unsigned width, unsigned height,
                 const Bytes& data, unsigned mapBits = 0, const Bytes& map = {}, unsigned mapFirst = 0,
                 unsigned idLength = 0) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(idLength));
  out.push_back(map.empty() ? 0 : 1);
  out.push_back(static_cast<std::uint8_t>(imageType));
  Put16(&out, mapFirst);
  Put16(&out, map.empty() ? 0 : static_cast<unsigned>(map.size() / ((mapBits + 7) / 8)));
  out.push_back(static_cast<std::uint8_t>(mapBits));
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, width);
  Put16(&out, height);
  out.push_back(static_cast<std::uint8_t>(bits));
  out.push_back(static_cast<std::uint8_t>(descriptor));
  out.insert(out.end(), idLength, 'x');
  Append(&out, map);
  Append(&out, data);
  return out;
}

// A 24-bit BMP of width x height; rgb holds the rows from the top, 3 bytes
// (red, green, blue) a pixel. Stored bottom-up with rows padded to 4 bytes.
inline Bytes Bmp24(unsigned width, unsigned height, const Bytes& rgb) {
  const unsigned rowBytes = (width * 3 + 3) / 4 * 4;
  Bytes out = {'B', 'M'};
  Put32(&out, 54 + rowBytes * height);
  Put32(&out, 0);
  Put32(&out, 54);
  Put32(&out, 40);
  Put32(&out, width);
  Put32(&out, height);
  Put16(&out, 1);
  Put16(&out, 24);
  Put32(&out, 0);
  Put32(&out, rowBytes * height);
  Put32(&out, 2835);
  Put32(&out, 2835);
  Put32(&out, 0);
  Put32(&out, 0);
  for (unsigned row = height; row-- > 0;) {
    for (unsigned x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgb[(row * width + x) * 3];
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
    }
    out.insert(out.end(), rowBytes - width * 3, 0);
  }
  return out;
}

// The DDS pixel-format record: a four-character code, or a bit count and
// masks with the flags that go with them.
struct DdsPixelFormat {
  std::uint32_t flags = 0x4;  // four-character code
  std::uint32_t fourCC = 0;
  std::uint32_t bits = 0, red = 0, green = 0, blue = 0, alpha = 0;
};

inline DdsPixelFormat DdsFourCC(const char* code) {
  DdsPixelFormat format;
  format.fourCC = static_cast<std::uint32_t>(code[0]) | (static_cast<std::uint32_t>(code[1]) << 8) |
                  (static_cast<std::uint32_t>(code[2]) << 16) | (static_cast<std::uint32_t>(code[3]) << 24);
  return format;
}

inline DdsPixelFormat DdsArgb32() {
  DdsPixelFormat format;
  format.flags = 0x40 | 0x1;  // RGB with alpha
  format.bits = 32;
  format.red = 0xFF0000;
  format.green = 0xFF00;
  format.blue = 0xFF;
  format.alpha = 0xFF000000u;
  return format;
}

// A DDS file: "DDS ", the 124-byte header and the levels' bytes as given.
// mipCount 0 leaves the mip-map count flag out.
inline Bytes Dds(unsigned width, unsigned height, unsigned mipCount, const DdsPixelFormat& format,
                 const std::vector<Bytes>& levels, std::uint32_t caps2 = 0) {
  Bytes out = {'D', 'D', 'S', ' '};
  Put32(&out, 124);
  Put32(&out, 0x1 | 0x2 | 0x4 | 0x1000 | (mipCount != 0 ? 0x20000 : 0));
  Put32(&out, height);
  Put32(&out, width);
  Put32(&out, levels.empty() ? 0 : static_cast<std::uint32_t>(levels[0].size()));
  Put32(&out, 0);
  Put32(&out, mipCount);
  for (int i = 0; i < 11; ++i) Put32(&out, 0);
  Put32(&out, 32);
  Put32(&out, format.flags);
  Put32(&out, format.fourCC);
  Put32(&out, format.bits);
  Put32(&out, format.red);
  Put32(&out, format.green);
  Put32(&out, format.blue);
  Put32(&out, format.alpha);
  Put32(&out, 0x1000 | (mipCount > 1 ? 0x400008 : 0));
  Put32(&out, caps2);
  Put32(&out, 0);
  Put32(&out, 0);
  Put32(&out, 0);
  for (const Bytes& level : levels) Append(&out, level);
  return out;
}

// DXT blocks of one solid colour (a 5-6-5 value): both end points that
// colour, every index 0. DXT3 with one 4-bit alpha for every pixel, DXT5
// with both alpha end points a and every alpha index 0.
inline Bytes Dxt1Solid(unsigned colour565) {
  Bytes out;
  Put16(&out, colour565);
  Put16(&out, colour565);
  Put32(&out, 0);
  return out;
}

inline Bytes Dxt3Solid(unsigned colour565, unsigned alpha4) {
  Bytes out;
  const std::uint8_t pair = static_cast<std::uint8_t>(alpha4 | (alpha4 << 4));
  out.insert(out.end(), 8, pair);
  Append(&out, Dxt1Solid(colour565));
  return out;
}

inline Bytes Dxt5Solid(unsigned colour565, std::uint8_t alpha) {
  Bytes out = {alpha, alpha, 0, 0, 0, 0, 0, 0};
  Append(&out, Dxt1Solid(colour565));
  return out;
}

inline Bytes Repeat(const Bytes& block, unsigned times) {
  Bytes out;
  for (unsigned i = 0; i < times; ++i) Append(&out, block);
  return out;
}

inline void WriteToBytes(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// PNG of 4-byte pixels (red, green, blue, alpha), rows from the top.
inline Bytes Png(int width, int height, const Bytes& rgba) {
  Bytes out;
  stbi_write_png_to_func(&WriteToBytes, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

// JPEG of 3-byte pixels (red, green, blue), best quality unless told (below
// 90 the colour is stored at half resolution each way).
inline Bytes Jpeg(int width, int height, const Bytes& rgb, int quality = 100) {
  Bytes out;
  stbi_write_jpg_to_func(&WriteToBytes, &out, width, height, 3, rgb.data(), quality);
  return out;
}

}  // namespace image_fixtures
