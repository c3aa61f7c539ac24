/*
 * Moves Direct3D texture levels between their CPU copies and the GL_TEXTURE_2D bound at the time,
 * so the caller binds the texture first. An upload tries three routes in order: the direct format
 * table, S3TC blocks, then unpacking to RGBA bytes. Reading back uses the direct table alone.
 * Stored channels can differ in place or meaning from what Direct3D samples, and the swizzle, set
 * separately from the upload, makes up for that.
 */
#include "platform/d3d9/gl/D3D9GlTextures.h"

#include <cstring>
#include <vector>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXPixels.h"

namespace {

// How GL takes a format directly: internal format, pixel format and type.
struct SGlTextureFormat {
  GLint internal;
  GLenum format;
  GLenum type;
  // Bytes per texel, which turn a pitch in bytes into the row length in texels that GL wants.
  UINT bytes;
};

// On false, out is left as it was.
bool GlTextureDirectFormat(D3DFORMAT format, SGlTextureFormat* out) {
  switch (format) {
    // The _REV types count components from the low bits of the word, so with GL_BGRA the word
    // 0xFF102030 gives blue 0x30, green 0x20, red 0x10 and alpha 0xFF.
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
      return true;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
      *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
      return true;
    // GL_RGB8 has no alpha channel, so alpha samples as 1 without a swizzle.
    case D3DFMT_R5G6B5:
      *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
      return true;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
      *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
      return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
      return true;
    case D3DFMT_R3G3B2:
      *out = {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 1};
      return true;
    case D3DFMT_A8:
    case D3DFMT_L8:
      *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
      return true;
    case D3DFMT_A8L8:
      *out = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2};
      return true;
    default:
      return false;
  }
}

GLenum GlTextureS3tcFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
      // The RGBA variant keeps DXT1's transparent texels; the RGB one would sample them as opaque.
      return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    // DXT2 and DXT3 share one block layout and differ only in whether the colour is premultiplied
    // by alpha; the same holds for DXT4 and DXT5.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
      return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
      return 0;
  }
}

// The image's rows without padding: rowBytes each, rows of them.
std::vector<BYTE> GlTextureTightRows(const SNullImage& image, const BYTE* bits, UINT rowBytes, UINT rows) {
  // Starts zeroed, so rows asked for beyond image.rows stay zero.
  std::vector<BYTE> tight(static_cast<size_t>(rowBytes) * rows);
  for (UINT row = 0; row < rows && row < image.rows; ++row) {
    std::memcpy(tight.data() + static_cast<size_t>(row) * rowBytes, bits + static_cast<size_t>(row) * image.pitch,
                rowBytes);
  }
  return tight;
}

}  // namespace

// Keep this list in step with the formats given GL_ONE as alpha in XxxGlSetTextureSwizzle. False
// does not prove that alpha varies: R5G6B5 is not listed, yet samples alpha 1.
bool XxxGlTextureReadsOpaque(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_L8:
      return true;
    default:
      return false;
  }
}

void XxxGlSetTextureSwizzle(D3DFORMAT format) {
  // All four entries are sent each time, so a texture reused for another format does not keep its
  // old swizzle.
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
      swizzle[3] = GL_ONE;
      break;
    case D3DFMT_A8:
      swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO;
      swizzle[3] = GL_RED;
      break;
    case D3DFMT_L8:
      swizzle[0] = swizzle[1] = swizzle[2] = GL_RED;
      swizzle[3] = GL_ONE;
      break;
    case D3DFMT_A8L8:
      swizzle[0] = swizzle[1] = swizzle[2] = GL_RED;
      swizzle[3] = GL_GREEN;
      break;
    default:
      break;
  }
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

void XxxGlUploadTextureLevel(const SNullImage& image, GLint level, bool s3tc) {
  const auto width = static_cast<GLsizei>(image.width);
  const auto height = static_cast<GLsizei>(image.height);
  // With GL's default alignment of 4, a tight row of three 16-bit texels (6 bytes) would be read
  // as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // An image without its block holds zeros.
  std::vector<BYTE> zeros;
  const BYTE* bits = image.bits.data();
  // The vector is declared outside this block because bits points into it until the upload is
  // done.
  if (image.bits.empty()) {
    zeros.assign(image.Bytes(), 0);
    bits = zeros.data();
  }
  SGlTextureFormat direct{};
  if (GlTextureDirectFormat(image.format, &direct)) {
    // Rows whose pitch is a whole number of texels go up from the block as
    // it is; others through a copy without the padding.
    if (image.pitch % direct.bytes == 0) {
      // For example, a pitch of 8 with 2-byte texels is a row length of 4, even where the level is
      // 3 texels wide.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.pitch / direct.bytes));
      glTexImage2D(GL_TEXTURE_2D, level, direct.internal, width, height, 0, direct.format, direct.type, bits);
      // Row length is context state; left set, it would skew later uploads that expect tight rows.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      return;
    }
    const std::vector<BYTE> rows = GlTextureTightRows(image, bits, image.width * direct.bytes, image.height);
    glTexImage2D(GL_TEXTURE_2D, level, direct.internal, width, height, 0, direct.format, direct.type, rows.data());
    return;
  }
  const GLenum compressed = GlTextureS3tcFormat(image.format);
  if (compressed != 0 && s3tc) {
    const UINT rowBytes = XxxD3DPackedRowBytes(image.format, image.width);
    // GL rejects compressed data whose size is not exact, so padding has to go. A 16 x 16 DXT1
    // level is 4 rows of 4 blocks of 8 bytes, 128 bytes in all.
    const std::vector<BYTE> rows = GlTextureTightRows(image, bits, rowBytes, image.rows);
    glCompressedTexImage2D(GL_TEXTURE_2D, level, compressed, width, height, 0, static_cast<GLsizei>(rows.size()),
                           rows.data());
    return;
  }
  // Formats GL does not store (24-bit, 3-3-2 with alpha, DXT without S3TC
  // and the rest): unpacked to RGBA bytes; unknown ones upload as black.
  SXxxRgbaImage rgba;
  SXxxPixelRows rows;
  rows.format = image.format;
  rows.width = image.width;
  rows.height = image.height;
  rows.pitch = image.pitch;
  rows.bits = const_cast<BYTE*>(bits);
  const RECT whole{0, 0, static_cast<LONG>(image.width), static_cast<LONG>(image.height)};
  // The size is tested first so that an empty image is never unpacked. The zeros cover alpha too.
  if (image.Bytes() == 0 || !XxxD3DXUnpack(rows, whole, &rgba)) {
    rgba.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
  }
  glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.pixels.data());
}

// True is not enough for XxxGlFetchTextureLevel to succeed, as that also depends on the image's
// pitch.
bool XxxGlStoresFormat(D3DFORMAT format) {
  SGlTextureFormat direct{};
  return GlTextureDirectFormat(format, &direct);
}

bool XxxGlFetchTextureLevel(SNullImage* image, GLint level) {
  SGlTextureFormat direct{};
  // GL takes the destination stride only in whole texels, and there is no padded copy here as in
  // the upload. Bits() is not reached on failure.
  if (!GlTextureDirectFormat(image->format, &direct) || image->pitch % direct.bytes != 0) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(image->pitch / direct.bytes));
  // Swizzles affect sampling only, so this returns the stored channels: an A8 level comes back
  // from red as its original alpha bytes.
  glGetTexImage(GL_TEXTURE_2D, level, direct.format, direct.type, image->Bits());
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return true;
}
