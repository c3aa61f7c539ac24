// Blending on the OpenGL backend where it cannot change a pixel: which
// stage set-ups give alpha 1 whatever the vertices hold, which blend states
// then leave the source as it is, and that the pixels drawn so are those
// of the same draw without blending, while a texture with alpha still
// blends; likewise which alpha tests let every opaque pixel through, and
// that opaque pixels still meet the tests that refuse them.
#include <cstring>
#include <vector>

#include "platform/d3d9/gl/D3D9GlPrograms.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;
using vorna_gl_test::GlChannelsNear;

// One stage of a key: its colour operation and its alpha operation with
// two arguments, into current or temp.
SXxxGlPixelStage BlendTestStage(DWORD alphaOp, DWORD arg1, DWORD arg2, bool texture = true,
                                DWORD colourOp = D3DTOP_MODULATE, DWORD result = D3DTA_CURRENT) {
  SXxxGlPixelStage stage;
  stage.colourOp = colourOp;
  stage.colourArg[1] = D3DTA_TEXTURE;
  stage.colourArg[2] = D3DTA_DIFFUSE;
  stage.alphaOp = alphaOp;
  stage.alphaArg[1] = arg1;
  stage.alphaArg[2] = arg2;
  stage.texture = texture;
  stage.result = result;
  return stage;
}

struct SBlendTestAlphaCase {
  const char* what;
  std::vector<SXxxGlPixelStage> stages;
  unsigned opaqueTextures;
  bool opaqueFactor;
  bool one;
};

TEST(D3D9GlBlendRules, ThePixelAlphaIsOneOnlyWhereEveryStageKeepsIt) {
  const SBlendTestAlphaCase cases[] = {
      {"no stage: the diffuse alpha", {}, 0, true, false},
      {"an opaque texture selected", {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE)}, 1, false, true},
      {"a texture with alpha selected", {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE)}, 0, false,
       false},
      {"the opaque texture of another stage",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE)},
       2,
       false,
       false},
      {"a stage without a texture reads white",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, false)},
       0,
       false,
       true},
      {"an opaque texture times the diffuse", {BlendTestStage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE)}, 1, true,
       false},
      {"an opaque texture times an opaque factor", {BlendTestStage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR)}, 1,
       true, true},
      {"the same factor with alpha", {BlendTestStage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR)}, 1, false, false},
      {"the complement of an opaque texture",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE)},
       1,
       false,
       false},
      {"alpha replicated from an opaque texture",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE)},
       1,
       false,
       true},
      {"an operation that may change 1 (add)", {BlendTestStage(D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR)}, 1, true,
       false},
      {"the dot product's alpha",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, D3DTOP_DOTPRODUCT3)},
       1,
       false,
       false},
      {"a second stage keeps the first's 1",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE),
        BlendTestStage(D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE)},
       3,
       false,
       true},
      {"a second stage with alpha spoils it",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE),
        BlendTestStage(D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE)},
       1,
       false,
       false},
      {"a disabled alpha operation keeps current",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE), BlendTestStage(D3DTOP_DISABLE, 0, 0)},
       1,
       false,
       true},
      {"a stage into temp leaves current as it was",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, D3DTOP_MODULATE, D3DTA_TEMP)},
       1,
       false,
       false},
      {"temp read back by the next stage",
       {BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, D3DTOP_MODULATE, D3DTA_TEMP),
        BlendTestStage(D3DTOP_SELECTARG1, D3DTA_TEMP, D3DTA_DIFFUSE)},
       1,
       false,
       true},
  };
  for (const SBlendTestAlphaCase& c : cases) {
    SXxxGlPixelKey key;
    key.stages = static_cast<UINT>(c.stages.size());
    for (size_t i = 0; i < c.stages.size(); ++i) key.stage[i] = c.stages[i];
    EXPECT_EQ(XxxGlPixelAlphaIsOne(key, c.opaqueTextures, c.opaqueFactor), c.one) << c.what;
  }
}

TEST(D3D9GlBlendRules, OnlyBlendsThatKeepTheSourceAreLeftOut) {
  struct SCase {
    const char* what;
    DWORD source, target, op;
    DWORD separate;
    bool alphaOne;
    bool keeps;
  };
  const SCase cases[] = {
      {"one and zero, any alpha", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, FALSE, false, true},
      {"source alpha over an alpha of 1", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, FALSE, true, true},
      {"source alpha over an unknown alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, FALSE, false,
       false},
      {"one and inverse source alpha over 1", D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, FALSE, true, true},
      {"additive", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, true, false},
      {"source alpha and one", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, true, false},
      {"the target's colour", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, FALSE, true, false},
      {"subtracted", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_REVSUBTRACT, FALSE, true, false},
      {"the larger of both", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_MAX, FALSE, true, false},
      {"a separate alpha blend", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, TRUE, true, false},
  };
  for (const SCase& c : cases) {
    DWORD states[256] = {};
    states[D3DRS_SRCBLEND] = c.source;
    states[D3DRS_DESTBLEND] = c.target;
    states[D3DRS_BLENDOP] = c.op;
    states[D3DRS_SEPARATEALPHABLENDENABLE] = c.separate;
    EXPECT_EQ(XxxGlBlendKeepsSource(states, c.alphaOne), c.keeps) << c.what;
  }
}

TEST(D3D9GlBlendRules, AnAlphaTestPassesOpaquePixelsOnlyWhereTheByte255MeetsTheReference) {
  struct SCase {
    DWORD func, ref;
    bool passes;
  };
  const SCase cases[] = {
      {D3DCMP_NEVER, 0x00, false},        {D3DCMP_LESS, 0xFF, false},        {D3DCMP_EQUAL, 0xFF, true},
      {D3DCMP_EQUAL, 0xFE, false},        {D3DCMP_LESSEQUAL, 0xFF, true},    {D3DCMP_LESSEQUAL, 0xFE, false},
      {D3DCMP_GREATER, 0xFE, true},       {D3DCMP_GREATER, 0xFF, false},     {D3DCMP_NOTEQUAL, 0x08, true},
      {D3DCMP_NOTEQUAL, 0xFF, false},     {D3DCMP_GREATEREQUAL, 0xFF, true}, {D3DCMP_GREATEREQUAL, 0x08, true},
      {D3DCMP_ALWAYS, 0x00, true},        {D3DCMP_ALWAYS + 1, 0x80, true},   {D3DCMP_GREATER, 0x1FF, false},
      {D3DCMP_EQUAL, 0x1FF, true},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(XxxGlAlphaTestPassesOpaque(c.func, c.ref), c.passes) << "comparison " << c.func << ", reference " << c.ref;
  }
}

class D3D9GlBlendTest : public D3D9GlTest {
 protected:
  // A 4 x 4 managed texture of one colour (A, R, G, B in the format).
  IDirect3DTexture9* SolidTexture(D3DFORMAT format, D3DCOLOR colour) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (texture == nullptr) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 4 && locked.pBits != nullptr; ++y) {
      for (UINT x = 0; x < 4; ++x) {
        std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4, &colour, 4);
      }
    }
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
  }

  // The frame of a background in two colours and a textured quad over
  // both halves, the texture modulated by a grey diffuse, its alpha the
  // texture's; blended with SRCALPHA and INVSRCALPHA or not at all.
  std::vector<DWORD> DrawOver(IDirect3DTexture9* texture, bool blend) {
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2060A0u, 1.0f, 0), D3D_OK);
    const D3DRECT right{32, 0, 64, 32};
    EXPECT_EQ(m_device->Clear(1, &right, D3DCLEAR_TARGET, 0xFFE0C020u, 1.0f, 0), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    DrawRhwRectangle(8, 4, 56, 28, 0x80C0A0E0u);
    m_device->SetTexture(0, nullptr);
    return Frame();
  }

  // The frames of DrawOver with a solid texture, blended and not.
  void DrawBothWays(D3DFORMAT format, D3DCOLOR colour, std::vector<DWORD>* blended, std::vector<DWORD>* plain) {
    IDirect3DTexture9* texture = SolidTexture(format, colour);
    ASSERT_NE(texture, nullptr);
    *blended = DrawOver(texture, true);
    *plain = DrawOver(texture, false);
    texture->Release();
    ASSERT_EQ(blended->size(), 64u * 32u);
    ASSERT_EQ(plain->size(), 64u * 32u);
  }

  // The frame of a quad of the texture (its alpha the texture's) over a
  // black background, drawn under the alpha test func against ref.
  std::vector<DWORD> DrawAlphaTested(IDirect3DTexture9* texture, DWORD func, DWORD ref) {
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, func);
    m_device->SetRenderState(D3DRS_ALPHAREF, ref);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    DrawRhwRectangle(8, 4, 56, 28, 0x00FFFFFFu);
    m_device->SetTexture(0, nullptr);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    return Frame();
  }

  void TearDown() override {
    if (m_device != nullptr) m_device->SetTexture(0, nullptr);
    D3D9GlTest::TearDown();
  }
};

// An opaque texture blended by its alpha draws the very pixels of the
// same draw without blending (the diffuse alpha of 0x80 does not count).
TEST_F(D3D9GlBlendTest, AnOpaqueTextureBlendedDrawsAsUnblended) {
  std::vector<DWORD> blended, plain;
  ASSERT_NO_FATAL_FAILURE(DrawBothWays(D3DFMT_X8R8G8B8, 0x00FF8040u, &blended, &plain));
  EXPECT_EQ(blended, plain);
  // The quad covers both halves of the background in one colour.
  EXPECT_EQ(blended[10 * 64 + 12], blended[10 * 64 + 50]);
  EXPECT_NE(blended[10 * 64 + 12], blended[1 * 64 + 1]);
}

// A texture with alpha 0x80 still blends: each half of the quad is half
// the texture and half its own background.
TEST_F(D3D9GlBlendTest, ATextureWithAlphaStillBlends) {
  std::vector<DWORD> blended, plain;
  ASSERT_NO_FATAL_FAILURE(DrawBothWays(D3DFMT_A8R8G8B8, 0x80FF8040u, &blended, &plain));
  // The source: the texture times the grey diffuse (C0, A0, E0).
  const DWORD source = plain[10 * 64 + 12];
  EXPECT_TRUE(GlChannelsNear(source, 0xC05038u, 2));
  const auto half = [](DWORD a, DWORD b) {
    DWORD mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const DWORD sum = ((a >> shift) & 0xFF) * 0x80 + ((b >> shift) & 0xFF) * 0x7F;
      mixed |= ((sum + 127) / 255) << shift;
    }
    return mixed;
  };
  EXPECT_TRUE(GlChannelsNear(blended[10 * 64 + 12], half(source, 0x2060A0u), 2));
  EXPECT_TRUE(GlChannelsNear(blended[10 * 64 + 50], half(source, 0xE0C020u), 2));
}

// An opaque texture meets each alpha test as alpha 255 does: drawn where
// 255 passes the comparison (the test then left out), refused where it
// does not; a texture whose alpha is 0x40 is still refused by the tests
// that 255 passes and 0x40 does not.
TEST_F(D3D9GlBlendTest, OpaquePixelsMeetTheAlphaTestAsTheByte255) {
  IDirect3DTexture9* opaque = SolidTexture(D3DFMT_X8R8G8B8, 0x00FF8040u);
  IDirect3DTexture9* clear = SolidTexture(D3DFMT_A8R8G8B8, 0x40FF8040u);
  ASSERT_NE(opaque, nullptr);
  ASSERT_NE(clear, nullptr);
  const struct {
    DWORD func, ref;
    bool opaqueDrawn, clearDrawn;
  } cases[] = {
      {D3DCMP_GREATEREQUAL, 0x08, true, true},  {D3DCMP_GREATEREQUAL, 0x80, true, false},
      {D3DCMP_GREATER, 0xFF, false, false},     {D3DCMP_LESS, 0x80, false, true},
      {D3DCMP_EQUAL, 0xFF, true, false},        {D3DCMP_NOTEQUAL, 0xFF, false, true},
      {D3DCMP_ALWAYS, 0xFF, true, true},
  };
  for (const auto& c : cases) {
    for (const bool isOpaque : {true, false}) {
      const std::vector<DWORD> frame = DrawAlphaTested(isOpaque ? opaque : clear, c.func, c.ref);
      ASSERT_EQ(frame.size(), 64u * 32u);
      const bool drawn = isOpaque ? c.opaqueDrawn : c.clearDrawn;
      EXPECT_EQ(frame[16 * 64 + 32] & 0xFFFFFFu, drawn ? 0xFF8040u : 0u)
          << (isOpaque ? "opaque" : "alpha 0x40") << ", comparison " << c.func << ", reference " << c.ref;
      EXPECT_EQ(frame[1 * 64 + 1] & 0xFFFFFFu, 0u);
    }
  }
  opaque->Release();
  clear->Release();
}

}  // namespace
