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
// Uploads one level of the bound GL_TEXTURE_2D from its CPU copy: as GL
// stores the format where it has one, DXT1 to DXT5 as S3TC when s3tc is
// true, everything else unpacked to 8-bit RGBA.
void XxxGlUploadTextureLevel(const SNullImage& image, GLint level, bool s3tc);
