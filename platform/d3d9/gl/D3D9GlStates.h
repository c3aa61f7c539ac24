// Direct3D's render and sampler states as GL state, for the OpenGL
// backend's draws.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/D3D9Types.h"

// A float-valued state's bits as the float.
float XxxGlStateFloat(DWORD bits);
// An ARGB colour as red, green, blue and alpha from 0 to 1.
void XxxGlColourOf(D3DCOLOR colour, float out[4]);

// The GL state the draws set, as last sent to one context: a call that
// would set what is there already is left out. Anything else that changes
// these states in the context (clears, copies, presents) forgets the record
// (Forget), and the next draw sends everything again.
struct SXxxGlStateRecord {
  bool known = false;
  GLint viewport[4] = {};
  double depthRange[2] = {};
  bool scissor = false;
  GLenum frontFace = 0;
  bool cull = false;
  GLenum cullFace = 0;
  GLenum polygonMode = 0;
  bool depthTest = false;
  GLenum depthFunc = 0;
  GLboolean depthMask = GL_FALSE;
  bool stencilTest = false;
  GLenum stencilFunc = 0;
  GLint stencilRef = 0;
  GLuint stencilMask = 0;
  GLenum stencilOps[3] = {};
  GLuint stencilWriteMask = 0;
  bool blend = false;
  GLenum blendFactors[4] = {};
  GLenum blendEquations[2] = {};
  float blendColour[4] = {};
  GLboolean colourMask[4] = {};

  void Forget() { known = false; }
};

// The parameters of one sampler object as last sent; known is false until
// the first send.
struct SXxxGlSamplerRecord {
  bool known = false;
  GLint minFilter = 0, magFilter = 0, wrap[2] = {};
  float border[4] = {};
  float lodBias = 0.0f;
};

// Viewport, depth range, culling (Direct3D's winding on targets stored top
// row first, or drawn with the upper-left clip origin), fill mode, depth and
// stencil (only with a depth surface), blending and the colour-write mask (a
// target without alpha keeps alpha 1, and its alpha reads 1 in blending).
// flipHeight is 0 for a target stored top row first, else the height of the
// window's framebuffer, stored bottom row first and drawn with the
// upper-left clip origin: its viewport's y counts from the bottom. Only what
// differs from the record is sent; the record then holds the new state.
// sourceAlphaOne: every pixel drawn has alpha 1, so that a blend that then
// leaves the source as it is (the source times 1 plus the target times 0)
// is not sent at all (it would read the target for nothing).
void XxxGlApplyRenderStates(const DWORD* renderStates, const D3DVIEWPORT9& viewport, bool pretransformed,
                            bool depthSurface, bool targetAlpha, GLint flipHeight, SXxxGlStateRecord* record,
                            bool sourceAlphaOne = false);
// The y of a rectangle's GL window coordinates in a target of flipHeight
// rows stored bottom row first (0: stored top row first, y as it is).
GLint XxxGlRowsFromBottom(GLint top, GLint height, GLint flipHeight);
// Filters, address modes, border colour and level-of-detail bias of one
// sampler object (mirror-once needs mirrorOnce, else it clamps), sent
// where they differ from the record.
void XxxGlApplySamplerStates(GLuint sampler, const DWORD* samplerStates, bool mirrorOnce,
                             SXxxGlSamplerRecord* record);
