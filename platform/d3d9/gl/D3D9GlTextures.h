// Texture levels of the OpenGL backend: how each Direct3D format is stored
// in GL and how a level's CPU copy is uploaded.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/D3D9NullInternal.h"

// Sets the swizzle of the bound GL_TEXTURE_2D for format (formats without
// alpha read alpha 1; alpha and luminance formats spread their channels).
void XxxGlSetTextureSwizzle(D3DFORMAT format);
// Whether a texture of the format reads alpha 1 everywhere (the formats
// without alpha whose alpha the swizzle sets to 1).
bool XxxGlTextureReadsOpaque(D3DFORMAT format);
// Uploads one level of the bound GL_TEXTURE_2D from its CPU copy (zeros
// where the image has no block): as GL stores the format where it has one
// (straight from the block), DXT1 to DXT5 as S3TC when s3tc is true,
// everything else unpacked to 8-bit RGBA.
void XxxGlUploadTextureLevel(const SNullImage& image, GLint level, bool s3tc);
// Whether GL stores the format as it is, so that a level reads back in it.
bool XxxGlStoresFormat(D3DFORMAT format);
// Reads one level of the bound GL_TEXTURE_2D into the image's block (made
// where it was not) in the image's format; false, and nothing is read, for
// a format GL does not store as it is.
bool XxxGlFetchTextureLevel(SNullImage* image, GLint level);
