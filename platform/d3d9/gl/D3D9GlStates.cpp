// Direct3D's render and sampler states as GL state.
#include "platform/d3d9/gl/D3D9GlStates.h"

#include <cstring>

#include "platform/d3d9/gl/D3D9GlPrograms.h"

namespace {

// Turns Direct3D 9 render and sampler state arrays, indexed by state number, into GL calls on the
// current context. The small helpers map single values without touching GL, and the two apply
// functions combine them into GL settings. Each apply function compares what it wants with a
// caller-owned record of what it last sent, calls GL on a difference, then stores the new value.
// While a record's known flag is false those comparisons are bypassed, so a new record needs no
// matching GL state. Code that changes the same GL state elsewhere must update the record or clear
// that flag, or a needed call is skipped.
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
    // Takes D3DCMP_ALWAYS and also values outside the enumeration, such as 0.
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
    // The names cross over between the two APIs: GL_INCR and GL_DECR saturate, so they serve the
    // SAT operations, while Direct3D's plain INCR and DECR wrap round and need the _WRAP forms.
    // Values not listed keep the stencil.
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
    // One minus an alpha that reads as 1 is 0, hence GL_ZERO for a target without alpha.
    case D3DBLEND_INVDESTALPHA:
      return destinationAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    // GL takes min(source alpha, 1 - stored alpha) here, with no replacement for a target without
    // alpha. The result therefore depends on the alpha the target really stores, which the colour
    // mask in XxxGlApplyRenderStates protects.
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
    // D3DBLENDOP_ADD and unlisted values add. For MIN and MAX above, GL ignores the blend factors.
    default:
      return GL_FUNC_ADD;
  }
}

// Source and destination factors of one blend pair, with the two
// "both" values that set the pair from the source value alone.
void GlStatesBlendPair(DWORD source, DWORD destination, bool destinationAlpha, GLenum* glSource,
                       GLenum* glDestination) {
  // In the first two cases the destination argument is not looked at. They must be caught here,
  // since GlStatesBlendFactor would turn either value into GL_ONE.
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

// Float states travel as raw bits in a DWORD, so the bytes are copied, not converted: 0x3F800000
// gives 1.0, where a cast would give 1065353216.0.
float XxxGlStateFloat(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Unpacks ARGB into GL's red, green, blue, alpha order, each from 0 to 1: 0x80FF0000 becomes (1,
// 0, 0, 0.502). Alpha needs no mask because the shift leaves only its eight bits.
void XxxGlColourOf(D3DCOLOR colour, float out[4]) {
  out[0] = ((colour >> 16) & 0xFF) / 255.0f;
  out[1] = ((colour >> 8) & 0xFF) / 255.0f;
  out[2] = (colour & 0xFF) / 255.0f;
  out[3] = (colour >> 24) / 255.0f;
}

// Converts a rectangle's top row to the lowest row GL counts from: with flipHeight 480, top 10 and
// height 100 the result is 370. A flipHeight of 0 or less leaves top unchanged.
GLint XxxGlRowsFromBottom(GLint top, GLint height, GLint flipHeight) {
  return flipHeight > 0 ? flipHeight - (top + height) : top;
}

void XxxGlApplyRenderStates(const DWORD* rs, const D3DVIEWPORT9& viewport, bool pretransformed, bool depthSurface,
                            bool targetAlpha, GLint flipHeight, SXxxGlStateRecord* record, bool sourceAlphaOne) {
  SXxxGlStateRecord& r = *record;
  // Read before known is set, so that the whole of this first call still sees the record as
  // unknown.
  const bool all = !r.known;
  r.known = true;
  const auto height = static_cast<GLsizei>(viewport.Height);
  const GLint area[4] = {static_cast<GLint>(viewport.X),
                         XxxGlRowsFromBottom(static_cast<GLint>(viewport.Y), height, flipHeight),
                         static_cast<GLsizei>(viewport.Width), height};
  if (all || std::memcmp(area, r.viewport, sizeof area) != 0) {
    glViewport(area[0], area[1], area[2], area[3]);
    std::memcpy(r.viewport, area, sizeof area);
  }
  // Pretransformed vertices already carry their final depth, so the full 0 to 1 range passes it
  // through. Applying MinZ and MaxZ would scale it a second time.
  const double range[2] = {pretransformed ? 0.0 : static_cast<double>(viewport.MinZ),
                           pretransformed ? 1.0 : static_cast<double>(viewport.MaxZ)};
  if (all || range[0] != r.depthRange[0] || range[1] != r.depthRange[1]) {
    glDepthRange(range[0], range[1]);
    r.depthRange[0] = range[0];
    r.depthRange[1] = range[1];
  }
  // This function never turns scissoring on, so after the first call the disable is repeated only
  // if the record's flag was set to true elsewhere.
  if (all || r.scissor) {
    glDisable(GL_SCISSOR_TEST);
    r.scissor = false;
  }
  // Rows are stored top row first (in the window through the upper-left
  // clip origin), so Direct3D's clockwise on the screen is GL's
  // counter-clockwise.
  if (all || r.frontFace != GL_CCW) {
    glFrontFace(GL_CCW);
    r.frontFace = GL_CCW;
  }
  const bool cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
  if (all || cull != r.cull) {
    if (cull) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    r.cull = cull;
  }
  if (cull) {
    // With counter-clockwise as GL's front face, front faces are the ones Direct3D sees as
    // clockwise, so D3DCULL_CW drops GL_FRONT.
    const GLenum face = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
    if (all || face != r.cullFace) {
      glCullFace(face);
      r.cullFace = face;
    }
  }
  const GLenum polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                             : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                       : GL_FILL;
  if (all || polygonMode != r.polygonMode) {
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    r.polygonMode = polygonMode;
  }
  // Any ZENABLE value but D3DZB_FALSE turns the test on, D3DZB_USEW included, and without a depth
  // surface it stays off whatever the state says.
  const bool depth = depthSurface && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  if (all || depth != r.depthTest) {
    if (depth) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    r.depthTest = depth;
  }
  // GL neither compares nor writes depth while the test is disabled, so the function and write
  // mask have no effect on draws then.
  if (depth) {
    const GLenum func = GlStatesCompare(rs[D3DRS_ZFUNC]);
    if (all || func != r.depthFunc) {
      glDepthFunc(func);
      r.depthFunc = func;
    }
    const GLboolean mask = rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
    if (all || mask != r.depthMask) {
      glDepthMask(mask);
      r.depthMask = mask;
    }
  }
  const bool stencil = depthSurface && rs[D3DRS_STENCILENABLE];
  if (all || stencil != r.stencilTest) {
    if (stencil) {
      glEnable(GL_STENCIL_TEST);
    } else {
      glDisable(GL_STENCIL_TEST);
    }
    r.stencilTest = stencil;
  }
  if (stencil) {
    const GLenum func = GlStatesCompare(rs[D3DRS_STENCILFUNC]);
    const auto ref = static_cast<GLint>(rs[D3DRS_STENCILREF]);
    const GLuint mask = rs[D3DRS_STENCILMASK];
    // One GL call carries all three values, so a change in any of them sends them together.
    if (all || func != r.stencilFunc || ref != r.stencilRef || mask != r.stencilMask) {
      glStencilFunc(func, ref, mask);
      r.stencilFunc = func;
      r.stencilRef = ref;
      r.stencilMask = mask;
    }
    const GLenum ops[3] = {GlStatesStencil(rs[D3DRS_STENCILFAIL]), GlStatesStencil(rs[D3DRS_STENCILZFAIL]),
                           GlStatesStencil(rs[D3DRS_STENCILPASS])};
    if (all || std::memcmp(ops, r.stencilOps, sizeof ops) != 0) {
      glStencilOp(ops[0], ops[1], ops[2]);
      std::memcpy(r.stencilOps, ops, sizeof ops);
    }
    // Limits which stencil bits are written, separately from STENCILMASK, which only takes part in
    // the comparison.
    const GLuint writeMask = rs[D3DRS_STENCILWRITEMASK];
    if (all || writeMask != r.stencilWriteMask) {
      glStencilMask(writeMask);
      r.stencilWriteMask = writeMask;
    }
  }
  // Blending also goes off when XxxGlBlendKeepsSource returns true, even with ALPHABLENDENABLE
  // set. The factors, equations and blend colour below are then left alone.
  const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0 && !XxxGlBlendKeepsSource(rs, sourceAlphaOne);
  if (all || blend != r.blend) {
    if (blend) {
      glEnable(GL_BLEND);
    } else {
      glDisable(GL_BLEND);
    }
    r.blend = blend;
  }
  if (blend) {
    const bool destinationAlpha = targetAlpha;
    // Held in glBlendFuncSeparate's order: colour source, colour destination, alpha source, alpha
    // destination. Without separate alpha blending the colour pair is repeated, so SRCALPHA with
    // INVSRCALPHA fills both halves.
    GLenum factors[4];
    GlStatesBlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], destinationAlpha, &factors[0], &factors[1]);
    GLenum equations[2] = {GlStatesBlendEquation(rs[D3DRS_BLENDOP]), GlStatesBlendEquation(rs[D3DRS_BLENDOP])};
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
      GlStatesBlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], destinationAlpha, &factors[2],
                        &factors[3]);
      equations[1] = GlStatesBlendEquation(rs[D3DRS_BLENDOPALPHA]);
    } else {
      factors[2] = factors[0];
      factors[3] = factors[1];
    }
    if (all || std::memcmp(factors, r.blendFactors, sizeof factors) != 0) {
      glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
      std::memcpy(r.blendFactors, factors, sizeof factors);
    }
    if (all || std::memcmp(equations, r.blendEquations, sizeof equations) != 0) {
      glBlendEquationSeparate(equations[0], equations[1]);
      std::memcpy(r.blendEquations, equations, sizeof equations);
    }
    float factor[4];
    XxxGlColourOf(rs[D3DRS_BLENDFACTOR], factor);
    if (all || std::memcmp(factor, r.blendColour, sizeof factor) != 0) {
      glBlendColor(factor[0], factor[1], factor[2], factor[3]);
      std::memcpy(r.blendColour, factor, sizeof factor);
    }
  }
  // A target without alpha keeps the alpha of 1 its clears store, so
  // that blending with the destination's alpha reads 1 as Direct3D does.
  const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  // Comparing with 0 reduces each bit to 0 or 1, which makes the byte comparison with the record
  // valid. All four bits set on a target without alpha give (1, 1, 1, 0).
  const GLboolean colourMask[4] = {
      static_cast<GLboolean>((mask & D3DCOLORWRITEENABLE_RED) != 0),
      static_cast<GLboolean>((mask & D3DCOLORWRITEENABLE_GREEN) != 0),
      static_cast<GLboolean>((mask & D3DCOLORWRITEENABLE_BLUE) != 0),
      static_cast<GLboolean>(targetAlpha && (mask & D3DCOLORWRITEENABLE_ALPHA) != 0)};
  if (all || std::memcmp(colourMask, r.colourMask, sizeof colourMask) != 0) {
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    std::memcpy(r.colourMask, colourMask, sizeof colourMask);
  }
}

// The parameters belong to the sampler object, so each sampler needs its own record. Sharing one
// would skip calls the second sampler still needs.
void XxxGlApplySamplerStates(GLuint sampler, const DWORD* ss, bool mirrorOnce, SXxxGlSamplerRecord* record) {
  SXxxGlSamplerRecord& r = *record;
  const bool all = !r.known;
  r.known = true;
  // The comparison is by order, so anisotropic and higher filter values count as linear too.
  const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  // GL packs the filter within a level and the one between levels into one value: point
  // minification with linear mips gives GL_NEAREST_MIPMAP_LINEAR. With D3DTEXF_NONE the plain
  // filter stays and only the base level is sampled.
  if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
    minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  } else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
    minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  if (all || minFilter != r.minFilter) {
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    r.minFilter = minFilter;
  }
  const GLint magFilter = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
  if (all || magFilter != r.magFilter) {
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magFilter);
    r.magFilter = magFilter;
  }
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
        // Where the caller reports no mirror-once support, plain clamping stands in. It agrees for
        // coordinates from 0 up but shows the edge texel instead of the mirrored image between -1
        // and 0.
        wrap = mirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
        break;
      default:
        break;
    }
    if (all || wrap != r.wrap[i]) {
      glSamplerParameteri(sampler, wraps[i], wrap);
      r.wrap[i] = wrap;
    }
  }
  float border[4];
  XxxGlColourOf(ss[D3DSAMP_BORDERCOLOR], border);
  if (all || std::memcmp(border, r.border, sizeof border) != 0) {
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    std::memcpy(r.border, border, sizeof border);
  }
  const float bias = XxxGlStateFloat(ss[D3DSAMP_MIPMAPLODBIAS]);
  // Comparing bytes rather than values means a NaN bias matches its own record and is not sent
  // again on every call.
  if (all || std::memcmp(&bias, &r.lodBias, sizeof bias) != 0) {
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
    r.lodBias = bias;
  }
}
