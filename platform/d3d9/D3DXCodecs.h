// The outside decoders and scalers behind the D3DX image routines, in one
// translation unit of their own: PNG, JPEG and BMP decoding and bilinear
// scaling from stb, DXT blocks from libsquish. Pixels are 4 bytes each (in
// the order red, green, blue, alpha unless told).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class EXxxCodecKind { Png, Jpeg, Bmp };

struct SXxxCodecInfo {
  int width = 0;
  int height = 0;
  int channels = 0;  // as stored: 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
};

// The header of a PNG, JPEG or BMP file; false when it cannot be read.
bool XxxCodecInfo(const std::uint8_t* data, std::size_t size, SXxxCodecInfo* info);
// The pixels of a PNG, JPEG or BMP file, 4 bytes a pixel in the order blue,
// green, red, alpha (the bytes of D3DFMT_A8R8G8B8); false when the data
// cannot be decoded or its size differs from expectWidth x expectHeight.
bool XxxCodecDecodeBgra(const std::uint8_t* data, std::size_t size, int expectWidth, int expectHeight,
                        std::vector<std::uint8_t>* bgra);

// Bilinear scaling with the edges clamped, each channel on its own.
bool XxxCodecScaleLinear(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
                         int targetWidth, int targetHeight);

// DXT blocks: kind 1, 3 or 5 (DXT2 and DXT4 store as DXT3 and DXT5).
// Decoding writes 16 pixels, row after row; encoding takes 16 pixels and a
// mask of those that count (bit i: pixel i).
void XxxCodecDecodeBlock(int kind, const std::uint8_t* block, std::uint8_t* rgba);
void XxxCodecEncodeBlock(int kind, const std::uint8_t* rgba, int mask, std::uint8_t* block);
