// Direct3D's render and sampler states as GL state, for the OpenGL
// backend's draws.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/D3D9Types.h"

// A float-valued state's bits as the float.
float XxxGlStateFloat(DWORD bits);
// An ARGB colour as red, green, blue and alpha from 0 to 1.
void XxxGlColourOf(D3DCOLOR colour, float out[4]);

// Viewport, depth range, culling (Direct3D's winding on targets stored top
// row first), fill mode, depth and stencil (only with a depth surface),
// blending and the colour-write mask (a target without alpha keeps alpha 1,
// and its alpha reads 1 in blending).
void XxxGlApplyRenderStates(const DWORD* renderStates, const D3DVIEWPORT9& viewport, bool pretransformed,
                            bool depthSurface, bool targetAlpha);
// Filters, address modes, border colour and level-of-detail bias of one
// sampler object (mirror-once needs mirrorOnce, else it clamps).
void XxxGlApplySamplerStates(GLuint sampler, const DWORD* samplerStates, bool mirrorOnce);
