// Direct3D's render and sampler states as GL state.
#include "platform/d3d9/gl/D3D9GlStates.h"

#include <cstring>

namespace {

GLenum GlStatesCompare(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

GLenum GlStatesStencil(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

// A blend value as GL's factor; the target's missing alpha reads as 1.
GLenum GlStatesBlendFactor(DWORD value, bool destinationAlpha) {
  switch (value) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return destinationAlpha ? GL_DST_ALPHA : GL_ONE;
    case D3DBLEND_INVDESTALPHA:
      return destinationAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

GLenum GlStatesBlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

// Source and destination factors of one blend pair, with the two
// "both" values that set the pair from the source value alone.
void GlStatesBlendPair(DWORD source, DWORD destination, bool destinationAlpha, GLenum* glSource,
                       GLenum* glDestination) {
  if (source == D3DBLEND_BOTHSRCALPHA) {
    *glSource = GL_SRC_ALPHA;
    *glDestination = GL_ONE_MINUS_SRC_ALPHA;
  } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
    *glSource = GL_ONE_MINUS_SRC_ALPHA;
    *glDestination = GL_SRC_ALPHA;
  } else {
    *glSource = GlStatesBlendFactor(source, destinationAlpha);
    *glDestination = GlStatesBlendFactor(destination, destinationAlpha);
  }
}

}  // namespace

float XxxGlStateFloat(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void XxxGlColourOf(D3DCOLOR colour, float out[4]) {
  out[0] = ((colour >> 16) & 0xFF) / 255.0f;
  out[1] = ((colour >> 8) & 0xFF) / 255.0f;
  out[2] = (colour & 0xFF) / 255.0f;
  out[3] = (colour >> 24) / 255.0f;
}

void XxxGlApplyRenderStates(const DWORD* rs, const D3DVIEWPORT9& viewport, bool pretransformed, bool depthSurface,
                            bool targetAlpha) {
  glViewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y), static_cast<GLsizei>(viewport.Width),
             static_cast<GLsizei>(viewport.Height));
  if (pretransformed) {
    glDepthRange(0.0, 1.0);
  } else {
    glDepthRange(viewport.MinZ, viewport.MaxZ);
  }
  glDisable(GL_SCISSOR_TEST);
  // Rows are stored top row first, so Direct3D's clockwise on the screen
  // is GL's counter-clockwise.
  glFrontFace(GL_CCW);
  if (rs[D3DRS_CULLMODE] == D3DCULL_CW) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  } else if (rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
  const bool depth = depthSurface && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  if (depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlStatesCompare(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (depthSurface && rs[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GlStatesCompare(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                  rs[D3DRS_STENCILMASK]);
    glStencilOp(GlStatesStencil(rs[D3DRS_STENCILFAIL]), GlStatesStencil(rs[D3DRS_STENCILZFAIL]),
                GlStatesStencil(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    const bool destinationAlpha = targetAlpha;
    GLenum source, destination, sourceAlpha, destinationAlphaFactor;
    GlStatesBlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], destinationAlpha, &source, &destination);
    GLenum equationAlpha = GlStatesBlendEquation(rs[D3DRS_BLENDOP]);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
      GlStatesBlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], destinationAlpha, &sourceAlpha,
                        &destinationAlphaFactor);
      equationAlpha = GlStatesBlendEquation(rs[D3DRS_BLENDOPALPHA]);
    } else {
      sourceAlpha = source;
      destinationAlphaFactor = destination;
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(source, destination, sourceAlpha, destinationAlphaFactor);
    glBlendEquationSeparate(GlStatesBlendEquation(rs[D3DRS_BLENDOP]), equationAlpha);
    float factor[4];
    XxxGlColourOf(rs[D3DRS_BLENDFACTOR], factor);
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
  } else {
    glDisable(GL_BLEND);
  }
  // A target without alpha keeps the alpha of 1 its clears store, so
  // that blending with the destination's alpha reads 1 as Direct3D does.
  const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
              (mask & D3DCOLORWRITEENABLE_BLUE) != 0, targetAlpha && (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
}

void XxxGlApplySamplerStates(GLuint sampler, const DWORD* ss, bool mirrorOnce) {
  const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
    minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  } else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
    minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  const GLenum wraps[2] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
  const DWORD modes[2] = {ss[D3DSAMP_ADDRESSU], ss[D3DSAMP_ADDRESSV]};
  for (int i = 0; i < 2; ++i) {
    GLint wrap = GL_REPEAT;
    switch (modes[i]) {
      case D3DTADDRESS_MIRROR:
        wrap = GL_MIRRORED_REPEAT;
        break;
      case D3DTADDRESS_CLAMP:
        wrap = GL_CLAMP_TO_EDGE;
        break;
      case D3DTADDRESS_BORDER:
        wrap = GL_CLAMP_TO_BORDER;
        break;
      case D3DTADDRESS_MIRRORONCE:
        wrap = mirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
        break;
      default:
        break;
    }
    glSamplerParameteri(sampler, wraps[i], wrap);
  }
  float border[4];
  XxxGlColourOf(ss[D3DSAMP_BORDERCOLOR], border);
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, XxxGlStateFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
}
