// The OpenGL backend's generated pixel path: texture-stage operations and
// arguments against their formulas, the alpha test, blending, depth, the
// colour-write mask, fill mode and fog.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;
using vorna_gl_test::GlChannelsNear;

// A colour as four floats: red, green, blue, alpha.
struct SGlTestColour {
  float c[4];
};

SGlTestColour GlTestUnpacked(D3DCOLOR colour) {
  return {{((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
           (colour >> 24) / 255.0f}};
}

DWORD GlTestPackedRgb(const SGlTestColour& colour) {
  DWORD rgb = 0;
  for (int i = 0; i < 3; ++i) {
    const float value = std::clamp(colour.c[i], 0.0f, 1.0f);
    rgb = (rgb << 8) | static_cast<DWORD>(std::lround(value * 255.0f));
  }
  return rgb;
}

class D3D9GlPixelTest : public D3D9GlTest {
 protected:
  // Cell i of a grid of 4 x 4 pixel cells; each case draws the 2 x 2
  // pixels in its middle.
  static UINT CellX(UINT cell) { return (cell % 16) * 4 + 1; }
  static UINT CellY(UINT cell) { return (cell / 16) * 4 + 1; }

  void DrawCell(UINT cell, D3DCOLOR diffuse, float z = 0.5f, D3DCOLOR specular = 0) {
    const auto x = static_cast<float>(CellX(cell));
    const auto y = static_cast<float>(CellY(cell));
    DrawRhwRectangle(x, y, x + 2, y + 2, diffuse, z, specular);
  }

  void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    ASSERT_EQ(m_device->SetTextureStageState(stage, type, value), D3D_OK);
  }
  void Render(D3DRENDERSTATETYPE state, DWORD value) { ASSERT_EQ(m_device->SetRenderState(state, value), D3D_OK); }

  // A 1 x 1 texture of one colour.
  IDirect3DTexture9* SolidTexture(D3DCOLOR colour) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (texture == nullptr) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    if (locked.pBits != nullptr) std::memcpy(locked.pBits, &colour, sizeof colour);
    texture->UnlockRect(0);
    return texture;
  }
};

// The inputs of the stage table.
constexpr D3DCOLOR kGlDiffuse = 0x99CC6633u;   // a .6, r .8, g .4, b .2
constexpr D3DCOLOR kGlTexture = 0x80336699u;   // a .5, r .2, g .4, b .6
constexpr D3DCOLOR kGlFactor = 0x40E0A020u;    // a .25
constexpr D3DCOLOR kGlSpecular = 0xCC204060u;  // a .8
constexpr D3DCOLOR kGlConstant = 0xB3707070u;  // a .7

// The value of an argument as the table's inputs give it (stage 0, so
// current is the diffuse colour and temp is 0).
SGlTestColour GlTestArgumentValue(DWORD argument) {
  SGlTestColour value{};
  switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:
      value = GlTestUnpacked(kGlDiffuse);
      break;
    case D3DTA_TEXTURE:
      value = GlTestUnpacked(kGlTexture);
      break;
    case D3DTA_TFACTOR:
      value = GlTestUnpacked(kGlFactor);
      break;
    case D3DTA_SPECULAR:
      value = GlTestUnpacked(kGlSpecular);
      break;
    case D3DTA_TEMP:
      value = SGlTestColour{{0, 0, 0, 0}};
      break;
    case D3DTA_CONSTANT:
      value = GlTestUnpacked(kGlConstant);
      break;
    default:  // the select mask and unknown selects read as current
      value = GlTestUnpacked(kGlDiffuse);
      break;
  }
  if (argument & D3DTA_COMPLEMENT) {
    for (float& channel : value.c) channel = 1.0f - channel;
  }
  if (argument & D3DTA_ALPHAREPLICATE) value.c[0] = value.c[1] = value.c[2] = value.c[3];
  return value;
}

// One channel of an operation as Direct3D states it.
float GlTestOperationValue(DWORD op, int channel, const SGlTestColour& a0, const SGlTestColour& a1,
                           const SGlTestColour& a2) {
  const float x0 = a0.c[channel], x1 = a1.c[channel], x2 = a2.c[channel];
  const float diffuseAlpha = GlTestUnpacked(kGlDiffuse).c[3];
  const float textureAlpha = GlTestUnpacked(kGlTexture).c[3];
  float r = 0;
  switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_PREMODULATE:  // no later stage to modulate
      r = x1;
      break;
    case D3DTOP_SELECTARG2:
      r = x2;
      break;
    case D3DTOP_MODULATE:
      r = x1 * x2;
      break;
    case D3DTOP_MODULATE2X:
      r = x1 * x2 * 2;
      break;
    case D3DTOP_MODULATE4X:
      r = x1 * x2 * 4;
      break;
    case D3DTOP_ADD:
      r = x1 + x2;
      break;
    case D3DTOP_ADDSIGNED:
      r = x1 + x2 - 0.5f;
      break;
    case D3DTOP_ADDSIGNED2X:
      r = (x1 + x2 - 0.5f) * 2;
      break;
    case D3DTOP_SUBTRACT:
      r = x1 - x2;
      break;
    case D3DTOP_ADDSMOOTH:
      r = x1 + x2 - x1 * x2;
      break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDCURRENTALPHA:  // current is the diffuse colour at stage 0
      r = x1 * diffuseAlpha + x2 * (1 - diffuseAlpha);
      break;
    case D3DTOP_BLENDTEXTUREALPHA:
      r = x1 * textureAlpha + x2 * (1 - textureAlpha);
      break;
    case D3DTOP_BLENDFACTORALPHA:
      r = x1 * GlTestUnpacked(kGlFactor).c[3] + x2 * (1 - GlTestUnpacked(kGlFactor).c[3]);
      break;
    case D3DTOP_BLENDTEXTUREALPHAPM:
      r = x1 + x2 * (1 - textureAlpha);
      break;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      r = x1 + a1.c[3] * x2;
      break;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      r = x1 * x2 + a1.c[3];
      break;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      r = (1 - a1.c[3]) * x2 + x1;
      break;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      r = (1 - x1) * x2 + a1.c[3];
      break;
    case D3DTOP_DOTPRODUCT3: {
      float dot = 0;
      for (int i = 0; i < 3; ++i) dot += (a1.c[i] - 0.5f) * (a2.c[i] - 0.5f) * 4;
      r = dot;
      break;
    }
    case D3DTOP_MULTIPLYADD:
      r = x0 + x1 * x2;
      break;
    case D3DTOP_LERP:
      r = x0 * x1 + (1 - x0) * x2;
      break;
    default:
      break;
  }
  return std::clamp(r, 0.0f, 1.0f);
}

struct SGlStageCase {
  DWORD op;
  DWORD arg0, arg1, arg2;
};

// Every operation but the two bump-map ones (their stage passes its
// input on and moves the next stage's coordinates) on three different
// inputs; then each argument select and modifier through the first
// argument of SELECTARG1 and MODULATE.
const SGlStageCase kGlStageCases[] = {
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_SELECTARG2, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATE2X, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATE4X, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_ADD, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_ADDSIGNED, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_ADDSIGNED2X, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_SUBTRACT, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_TEXTURE},
    {D3DTOP_ADDSMOOTH, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_TFACTOR},
    {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_BLENDFACTORALPHA, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_BLENDTEXTUREALPHAPM, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_BLENDCURRENTALPHA, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_TFACTOR},
    {D3DTOP_PREMODULATE, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATECOLOR_ADDALPHA, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_DOTPRODUCT3, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_MULTIPLYADD, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_LERP, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {D3DTOP_LERP, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_TFACTOR, D3DTA_DIFFUSE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_TEXTURE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTA_TEXTURE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TFACTOR, D3DTA_TEXTURE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_SPECULAR, D3DTA_TEXTURE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEMP, D3DTA_TEXTURE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CONSTANT, D3DTA_TEXTURE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_SELECTMASK, D3DTA_TEXTURE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE},
    {D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE},
    {D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_SPECULAR | D3DTA_ALPHAREPLICATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT},
};

// Each case on stage 0, colour and alpha alike (the colour-only operations
// with a modulating alpha), one quad per case; the second pass shows the
// alpha through stage 1 as grey.
TEST_F(D3D9GlPixelTest, StageOperationsAndArgumentsMatchTheirFormulas) {
  IDirect3DTexture9* texture = SolidTexture(kGlTexture);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
  Render(D3DRS_TEXTUREFACTOR, kGlFactor);
  Stage(0, D3DTSS_CONSTANT, kGlConstant);
  const UINT count = sizeof kGlStageCases / sizeof kGlStageCases[0];
  for (const bool alphaPass : {false, true}) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    if (alphaPass) {
      Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE);
      Stage(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      Stage(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    }
    for (UINT i = 0; i < count; ++i) {
      const SGlStageCase& c = kGlStageCases[i];
      const bool colourOnly = c.op >= D3DTOP_MODULATEALPHA_ADDCOLOR && c.op <= D3DTOP_MODULATEINVCOLOR_ADDALPHA;
      Stage(0, D3DTSS_COLOROP, c.op);
      Stage(0, D3DTSS_COLORARG0, c.arg0);
      Stage(0, D3DTSS_COLORARG1, c.arg1);
      Stage(0, D3DTSS_COLORARG2, c.arg2);
      Stage(0, D3DTSS_ALPHAOP, colourOnly ? D3DTOP_MODULATE : c.op);
      Stage(0, D3DTSS_ALPHAARG0, c.arg0);
      Stage(0, D3DTSS_ALPHAARG1, c.arg1);
      Stage(0, D3DTSS_ALPHAARG2, c.arg2);
      DrawCell(i, kGlDiffuse, 0.5f, kGlSpecular);
    }
    const std::vector<DWORD> pixels = Frame();
    ASSERT_EQ(pixels.size(), 64u * 32u);
    for (UINT i = 0; i < count; ++i) {
      const SGlStageCase& c = kGlStageCases[i];
      const bool colourOnly = c.op >= D3DTOP_MODULATEALPHA_ADDCOLOR && c.op <= D3DTOP_MODULATEINVCOLOR_ADDALPHA;
      const SGlTestColour a0 = GlTestArgumentValue(c.arg0), a1 = GlTestArgumentValue(c.arg1),
                          a2 = GlTestArgumentValue(c.arg2);
      SGlTestColour result{};
      for (int channel = 0; channel < 3; ++channel) result.c[channel] = GlTestOperationValue(c.op, channel, a0, a1, a2);
      result.c[3] = c.op == D3DTOP_DOTPRODUCT3
                        ? result.c[0]
                        : GlTestOperationValue(colourOnly ? D3DTOP_MODULATE : c.op, 3, a0, a1, a2);
      if (alphaPass) result.c[0] = result.c[1] = result.c[2] = result.c[3];
      for (UINT dy = 0; dy < 2; ++dy) {
        for (UINT dx = 0; dx < 2; ++dx) {
          EXPECT_TRUE(GlChannelsNear(pixels[(CellY(i) + dy) * 64 + CellX(i) + dx], GlTestPackedRgb(result), 2))
              << "case " << i << " (operation " << c.op << ", arguments " << c.arg0 << ", " << c.arg1 << ", " << c.arg2
              << ")" << (alphaPass ? ", alpha" : "");
        }
      }
    }
  }
  m_device->SetTexture(0, nullptr);
  texture->Release();
}

// A disabled stage ends the cascade; the temporary register carries a
// result past a stage that writes current; the texture of a stage without
// one reads white; specular is added after the stages.
TEST_F(D3D9GlPixelTest, CascadeTempRegisterDisableAndSpecular) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  Render(D3DRS_TEXTUREFACTOR, 0xFF204080u);
  // Cell 0: stage 0 writes the factor to temp, stage 1 adds temp to the
  // diffuse colour (current is still the diffuse colour).
  Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Stage(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  Stage(0, D3DTSS_RESULTARG, D3DTA_TEMP);
  Stage(1, D3DTSS_COLOROP, D3DTOP_ADD);
  Stage(1, D3DTSS_COLORARG1, D3DTA_TEMP);
  Stage(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  Stage(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  Stage(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  DrawCell(0, 0xFF101010u);
  // Cell 1: stage 1 disabled, so stage 2 (which would select the factor)
  // is never reached; stage 0 modulates a missing texture (white).
  Stage(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
  Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  Stage(2, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Stage(2, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  DrawCell(1, 0xFF336699u);
  // Cell 2: specular on adds the specular colour after the stages.
  Render(D3DRS_SPECULARENABLE, TRUE);
  DrawCell(2, 0xFF336699u, 0.5f, 0x00102030u);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  EXPECT_TRUE(GlChannelsNear(pixels[CellY(0) * 64 + CellX(0)], 0x305090u, 1));
  EXPECT_TRUE(GlChannelsNear(pixels[CellY(1) * 64 + CellX(1)], 0x336699u, 1));
  EXPECT_TRUE(GlChannelsNear(pixels[CellY(2) * 64 + CellX(2)], 0x4386C9u, 1));
}

// Alpha 0x7F, 0x80 and 0x81 against the reference 0x80 under every
// comparison: the quad shows where the comparison holds.
TEST_F(D3D9GlPixelTest, AlphaTestComparesTheAlphaByteWithTheReference) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Stage(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  Stage(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  Render(D3DRS_ALPHATESTENABLE, TRUE);
  Render(D3DRS_ALPHAREF, 0x80);
  const DWORD alphas[3] = {0x7F, 0x80, 0x81};
  for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
    Render(D3DRS_ALPHAFUNC, func);
    for (UINT i = 0; i < 3; ++i) DrawCell((func - 1) * 3 + i, (alphas[i] << 24) | 0xFFFFFFu);
  }
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
    for (UINT i = 0; i < 3; ++i) {
      const int a = static_cast<int>(alphas[i]);
      const bool passes[9] = {false, false, a<0x80, a == 0x80, a <= 0x80, a> 0x80, a != 0x80, a >= 0x80, true};
      const UINT cell = (func - 1) * 3 + i;
      EXPECT_EQ(pixels[CellY(cell) * 64 + CellX(cell)] & 0xFFFFFFu, passes[func] ? 0xFFFFFFu : 0u)
          << "comparison " << func << ", alpha " << alphas[i];
    }
  }
}

// A blend factor as Direct3D states it; the target has no alpha, so the
// destination's alpha is 1.
SGlTestColour GlTestBlendFactor(DWORD value, const SGlTestColour& source, const SGlTestColour& destination) {
  const float as = source.c[3];
  switch (value) {
    case D3DBLEND_ZERO:
      return {{0, 0, 0, 0}};
    case D3DBLEND_ONE:
    case D3DBLEND_DESTALPHA:
      return {{1, 1, 1, 1}};
    case D3DBLEND_SRCCOLOR:
      return source;
    case D3DBLEND_INVSRCCOLOR:
      return {{1 - source.c[0], 1 - source.c[1], 1 - source.c[2], 1 - source.c[3]}};
    case D3DBLEND_SRCALPHA:
      return {{as, as, as, as}};
    case D3DBLEND_INVSRCALPHA:
      return {{1 - as, 1 - as, 1 - as, 1 - as}};
    case D3DBLEND_INVDESTALPHA:
      return {{0, 0, 0, 0}};
    case D3DBLEND_DESTCOLOR:
      return destination;
    case D3DBLEND_INVDESTCOLOR:
      return {{1 - destination.c[0], 1 - destination.c[1], 1 - destination.c[2], 1 - destination.c[3]}};
    case D3DBLEND_SRCALPHASAT:  // min(source alpha, 1 - destination alpha)
      return {{0, 0, 0, 1}};
    default:
      return {{1, 1, 1, 1}};
  }
}

TEST_F(D3D9GlPixelTest, BlendValuesAndOperationsMatchTheirFormulas) {
  constexpr D3DCOLOR kDestination = 0xFF406080u;
  constexpr D3DCOLOR kSource = 0x99C08040u;  // alpha .6
  struct SBlendCase {
    DWORD source, destination, op;
  };
  std::vector<SBlendCase> cases;
  for (DWORD value = D3DBLEND_ZERO; value <= D3DBLEND_BOTHINVSRCALPHA; ++value) {
    cases.push_back({value, D3DBLEND_ZERO, D3DBLENDOP_ADD});
    cases.push_back({D3DBLEND_ONE, value, D3DBLENDOP_ADD});
  }
  for (DWORD op = D3DBLENDOP_ADD; op <= D3DBLENDOP_MAX; ++op) {
    cases.push_back({D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, op});
    cases.push_back({D3DBLEND_ONE, D3DBLEND_DESTCOLOR, op});
  }
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kDestination, 1.0f, 0), D3D_OK);
  Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Stage(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  Stage(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  Render(D3DRS_ALPHABLENDENABLE, TRUE);
  for (UINT i = 0; i < cases.size(); ++i) {
    Render(D3DRS_SRCBLEND, cases[i].source);
    Render(D3DRS_DESTBLEND, cases[i].destination);
    Render(D3DRS_BLENDOP, cases[i].op);
    DrawCell(i, kSource);
  }
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  const SGlTestColour source = GlTestUnpacked(kSource), destination = GlTestUnpacked(kDestination);
  for (UINT i = 0; i < cases.size(); ++i) {
    const SBlendCase& c = cases[i];
    SGlTestColour fs = GlTestBlendFactor(c.source, source, destination);
    SGlTestColour fd = GlTestBlendFactor(c.destination, source, destination);
    if (c.source == D3DBLEND_BOTHSRCALPHA) {
      fs = GlTestBlendFactor(D3DBLEND_SRCALPHA, source, destination);
      fd = GlTestBlendFactor(D3DBLEND_INVSRCALPHA, source, destination);
    } else if (c.source == D3DBLEND_BOTHINVSRCALPHA) {
      fs = GlTestBlendFactor(D3DBLEND_INVSRCALPHA, source, destination);
      fd = GlTestBlendFactor(D3DBLEND_SRCALPHA, source, destination);
    }
    SGlTestColour result{};
    for (int ch = 0; ch < 3; ++ch) {
      const float s = source.c[ch] * fs.c[ch], d = destination.c[ch] * fd.c[ch];
      switch (c.op) {
        case D3DBLENDOP_SUBTRACT:
          result.c[ch] = s - d;
          break;
        case D3DBLENDOP_REVSUBTRACT:
          result.c[ch] = d - s;
          break;
        case D3DBLENDOP_MIN:  // the factors do not apply
          result.c[ch] = std::min(source.c[ch], destination.c[ch]);
          break;
        case D3DBLENDOP_MAX:
          result.c[ch] = std::max(source.c[ch], destination.c[ch]);
          break;
        default:
          result.c[ch] = s + d;
          break;
      }
    }
    EXPECT_TRUE(GlChannelsNear(pixels[CellY(i) * 64 + CellX(i)], GlTestPackedRgb(result), 2))
        << "source " << c.source << ", destination " << c.destination << ", operation " << c.op;
  }
}

// Quads at depths 0.25, 0.5 and 0.75 over a depth buffer cleared to 0.5,
// under every comparison; then writing off and the test off.
TEST_F(D3D9GlPixelTest, DepthFunctionWriteAndEnable) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 0.5f, 0), D3D_OK);
  Render(D3DRS_ZENABLE, D3DZB_TRUE);
  Render(D3DRS_ZWRITEENABLE, FALSE);
  const float depths[3] = {0.25f, 0.5f, 0.75f};
  for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
    Render(D3DRS_ZFUNC, func);
    for (UINT i = 0; i < 3; ++i) DrawCell((func - 1) * 3 + i, 0xFFFFFFFFu, depths[i]);
  }
  // Cell 30: a near quad without writing, then a farther one still passes
  // LESS. Cell 31: the same with writing on hides the second. Cell 32: the
  // test off draws behind.
  Render(D3DRS_ZFUNC, D3DCMP_LESS);
  DrawCell(30, 0xFF0000FFu, 0.1f);
  DrawCell(30, 0xFF00FF00u, 0.3f);
  Render(D3DRS_ZWRITEENABLE, TRUE);
  DrawCell(31, 0xFF0000FFu, 0.1f);
  DrawCell(31, 0xFF00FF00u, 0.3f);
  Render(D3DRS_ZENABLE, D3DZB_FALSE);
  DrawCell(32, 0xFFFF0000u, 0.9f);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
    for (UINT i = 0; i < 3; ++i) {
      const float z = depths[i];
      const bool passes[9] = {false, false, z<0.5f, z == 0.5f, z <= 0.5f, z> 0.5f, z != 0.5f, z >= 0.5f, true};
      const UINT cell = (func - 1) * 3 + i;
      EXPECT_EQ(pixels[CellY(cell) * 64 + CellX(cell)] & 0xFFFFFFu, passes[func] ? 0xFFFFFFu : 0u)
          << "comparison " << func << ", depth " << z;
    }
  }
  EXPECT_EQ(pixels[CellY(30) * 64 + CellX(30)] & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(pixels[CellY(31) * 64 + CellX(31)] & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(pixels[CellY(32) * 64 + CellX(32)] & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(D3D9GlPixelTest, ColourWriteMaskKeepsTheMaskedChannels) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
  for (DWORD mask = 0; mask < 16; ++mask) {
    Render(D3DRS_COLORWRITEENABLE, mask);
    DrawCell(mask, 0xFFFFFFFFu);
  }
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  for (DWORD mask = 0; mask < 16; ++mask) {
    const DWORD expected = ((mask & D3DCOLORWRITEENABLE_RED) ? 0xFF0000u : 0x200000u) |
                           ((mask & D3DCOLORWRITEENABLE_GREEN) ? 0x00FF00u : 0x004000u) |
                           ((mask & D3DCOLORWRITEENABLE_BLUE) ? 0x0000FFu : 0x000060u);
    EXPECT_EQ(pixels[CellY(mask) * 64 + CellX(mask)] & 0xFFFFFFu, expected) << "mask " << mask;
  }
}

// Wireframe draws the edges of a triangle and leaves its inside.
TEST_F(D3D9GlPixelTest, WireframeFillDrawsOnlyEdges) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  Render(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  DrawRhwRectangle(4, 4, 28, 28, 0xFFFFFFFFu);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  // Inside both triangles, off the diagonal: nothing.
  EXPECT_EQ(pixels[16 * 64 + 8] & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixels[8 * 64 + 20] & 0xFFFFFFu, 0u);
  // The outline of 24 x 24 pixels and the diagonal: about 120 pixels.
  UINT lit = 0;
  for (DWORD value : pixels) lit += (value & 0xFFFFFFu) != 0 ? 1 : 0;
  EXPECT_GE(lit, 90u);
  EXPECT_LE(lit, 150u);
}

// Linear table fog over depth, and the vertex's fog in the specular
// alpha when no fog formula is chosen.
TEST_F(D3D9GlPixelTest, FogBlendsTowardsTheFogColour) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Stage(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  Render(D3DRS_FOGENABLE, TRUE);
  Render(D3DRS_FOGCOLOR, 0xFFFF0000u);
  const float start = 0.0f, end = 1.0f;
  DWORD bits;
  std::memcpy(&bits, &start, 4);
  Render(D3DRS_FOGSTART, bits);
  std::memcpy(&bits, &end, 4);
  Render(D3DRS_FOGEND, bits);
  Render(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  DrawCell(0, 0xFFFFFFFFu, 0.25f);
  Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  Render(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  DrawCell(1, 0xFF0000FFu, 0.5f, 0x40000000u);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  // Three quarters white, a quarter red.
  EXPECT_TRUE(GlChannelsNear(pixels[CellY(0) * 64 + CellX(0)], 0xFFBFBFu, 2));
  // A quarter blue (fog 0x40), three quarters red.
  EXPECT_TRUE(GlChannelsNear(pixels[CellY(1) * 64 + CellX(1)], 0xBF0040u, 2));
}

// A bump-map stage moves the next stage's coordinates by its texel's red
// and green through the bump matrix: red 0.25 with a matrix scaling u by 1
// (and v by 0) shifts a 4 x 1 strip by one texel.
TEST_F(D3D9GlPixelTest, BumpMapStageMovesTheNextStagesCoordinates) {
  IDirect3DTexture9* bump = SolidTexture(0xFF400000u);
  ASSERT_NE(bump, nullptr);
  IDirect3DTexture9* strip = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &strip, nullptr), D3D_OK);
  const DWORD texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(strip->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memcpy(locked.pBits, texels, sizeof texels);
  ASSERT_EQ(strip->UnlockRect(0), D3D_OK);
  ASSERT_EQ(m_device->SetTexture(0, bump), D3D_OK);
  ASSERT_EQ(m_device->SetTexture(1, strip), D3D_OK);
  ASSERT_EQ(m_device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
  ASSERT_EQ(m_device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
  const float one = 1.0f;
  DWORD oneBits;
  std::memcpy(&oneBits, &one, sizeof oneBits);
  Stage(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  Stage(0, D3DTSS_BUMPENVMAT00, oneBits);
  Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Stage(1, D3DTSS_TEXCOORDINDEX, 0);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  DrawRhwTextured(0, 0, 4, 1, 0.0f, 0.5f, 1.0f, 0.5f);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  for (UINT x = 0; x < 4; ++x) {
    EXPECT_EQ(pixels[x] & 0xFFFFFFu, texels[(x + 1) % 4] & 0xFFFFFFu) << "pixel " << x;
  }
  m_device->SetTexture(0, nullptr);
  m_device->SetTexture(1, nullptr);
  bump->Release();
  strip->Release();
}

}  // namespace
