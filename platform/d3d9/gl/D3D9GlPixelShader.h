// Pixel shaders 1.1 to 1.3 and 2.0 as GLSL 3.30: the token stream written
// out as statements of the pixel program in place of the texture stages.
//
// The statements read the pixel path's inputs: v0 and v1 are vDiffuse and
// vSpecular, texture register tN of version 2.0 (and the coordinates of
// tex, texcoord and texbem in 1.x) is vTexN, sampler sN and the texture of
// stage N are uSamplerN, the float constants are the uniform array uPC[32]
// (registers the shader defines are literals), texbem's matrix is stage
// N's bump matrix uBumpMatrix[N]. They leave the pixel's colour, clamped
// to [0, 1], in the vec4 `current` (r0 for 1.x, oC0 for 2.0); fog and the
// alpha test follow as for the stages.
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3d9/D3D9Types.h"

inline constexpr UINT XXX_GL_PIXEL_CONSTANTS = 32;

struct SXxxGlPixelShader {
  bool version2 = false;
  UINT stages = 0;   // texture stages (and coordinate sets) read: the highest + 1
  std::string body;  // GLSL statements of main, declaring what they use
};

// false (out untouched) for tokens that are not a well-formed pixel shader
// of versions 1.1 to 1.3 or 2.0 made of the instructions translated here:
// nop mov add sub mul mad dp3 dp4 lrp cnd cmp with the 1.x source and result
// modifiers and co-issue, tex texcoord texbem (1.x); min max rcp rsq exp log
// pow abs nrm frc, dcl of inputs and 2D samplers, texld and texldp (2.0);
// def in both.
bool XxxGlTranslatePixelShader(const DWORD* tokens, std::size_t count, SXxxGlPixelShader* out);
