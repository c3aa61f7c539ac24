// Draws through a vertex shader and a vertex declaration on the OpenGL
// backend: where a transformed quad lands, how D3DCOLOR elements arrive,
// which constant registers are uploaded again, and draws that follow what
// the backend keeps from the draw before (vertex arrays, GL states) when
// that changed under it.
#include <gtest/gtest.h>

#ifdef VORNA_HAVE_GL

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/gl/D3D9GlShaderDraw.h"
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/tests/SpriteShaderTexts.h"

namespace vorna_gl_test {
namespace {

struct SColourVertex {
  float x, y, z;
  D3DCOLOR colour;
};

constexpr D3DVERTEXELEMENT9 kColourElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

class D3D9GlShaderDrawTest : public D3D9GlTest {
 protected:
  void TearDown() override {
    if (m_shader != nullptr) m_shader->Release();
    if (m_declaration != nullptr) m_declaration->Release();
    D3D9GlTest::TearDown();
  }

  // Assembles the text, creates the shader and the colour declaration and
  // sets both; c0-c3 hold the identity.
  void UseShader(const char* text) {
    ID3DXBuffer* tokens = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::string(text).size()), nullptr, nullptr, 0, &tokens,
                                 &errors),
              D3D_OK);
    if (errors != nullptr) errors->Release();
    if (m_shader != nullptr) m_shader->Release();
    m_shader = nullptr;
    ASSERT_EQ(m_device->CreateVertexShader(static_cast<const DWORD*>(tokens->GetBufferPointer()), &m_shader), D3D_OK);
    tokens->Release();
    if (m_declaration == nullptr) {
      ASSERT_EQ(m_device->CreateVertexDeclaration(kColourElements, &m_declaration), D3D_OK);
    }
    ASSERT_EQ(m_device->SetVertexShader(m_shader), D3D_OK);
    ASSERT_EQ(m_device->SetVertexDeclaration(m_declaration), D3D_OK);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(m_device->SetVertexShaderConstantF(0, identity, 4), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  }

  // A quad from clip-space (left, top) to (right, bottom) at depth 0.5.
  void DrawQuad(float left, float top, float right, float bottom, D3DCOLOR colour) {
    const SColourVertex quad[4] = {
        {left, top, 0.5f, colour},
        {right, top, 0.5f, colour},
        {left, bottom, 0.5f, colour},
        {right, bottom, 0.5f, colour},
    };
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SColourVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
  }

  // A vertex buffer holding a quad from clip-space (left, top) to (right,
  // bottom) in one colour.
  IDirect3DVertexBuffer9* QuadBuffer(float left, float top, float right, float bottom, D3DCOLOR colour) {
    const SColourVertex quad[4] = {
        {left, top, 0.5f, colour},
        {right, top, 0.5f, colour},
        {left, bottom, 0.5f, colour},
        {right, bottom, 0.5f, colour},
    };
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(m_device->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    if (buffer == nullptr) return nullptr;
    void* bytes = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
    if (bytes != nullptr) std::memcpy(bytes, quad, sizeof quad);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    return buffer;
  }

  // Draws the quad of a vertex buffer.
  void DrawBuffer(IDirect3DVertexBuffer9* buffer) {
    ASSERT_EQ(m_device->SetStreamSource(0, buffer, 0, sizeof(SColourVertex)), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
  }

  IDirect3DVertexShader9* m_shader = nullptr;
  IDirect3DVertexDeclaration9* m_declaration = nullptr;
};

constexpr const char* kPassShader =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "m4x4 oPos, v0, c0\n"
    "mov oD0, v1\n";

TEST_F(D3D9GlShaderDrawTest, ATransformedQuadCoversThePixelsDirect3DGivesIt) {
  UseShader(kPassShader);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0), D3D_OK);
  // x from -0.5 to 0.5 is pixels 16 to 48 of 64, y from 0.5 to -0.5 rows 8
  // to 24 of 32: with Direct3D's pixel centres pixels 16-47 and rows 8-23.
  DrawQuad(-0.5f, 0.5f, 0.5f, -0.5f, 0xFF20C040u);
  const std::vector<DWORD> frame = Frame();
  ASSERT_EQ(frame.size(), 64u * 32u);
  int wrong = 0;
  for (UINT y = 0; y < 32; ++y) {
    for (UINT x = 0; x < 64; ++x) {
      const bool inside = x >= 16 && x < 48 && y >= 8 && y < 24;
      const DWORD expected = inside ? 0x20C040u : 0u;
      if ((frame[y * 64 + x] & 0xFFFFFFu) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << (frame[y * 64 + x] & 0xFFFFFFu);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(D3D9GlShaderDrawTest, AColourElementArrivesInItsChannelsWithItsAlpha) {
  // 0xFF0000FF: blue, alpha full. The second shader shows the alpha as
  // grey levels.
  const struct {
    const char* text;
    DWORD expected;
  } cases[] = {
      {kPassShader, 0x0000FFu},
      {"vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1.w\n", 0xFFFFFFu},
      {"vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1.zyxw\n", 0xFF0000u},
  };
  for (const auto& c : cases) {
    UseShader(c.text);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00808080u, 1.0f, 0), D3D_OK);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
    EXPECT_EQ(PixelAt(32, 16), c.expected) << c.text;
  }
}

TEST_F(D3D9GlShaderDrawTest, ConstantsAreUploadedOnlyWhereTheyChangedSinceTheProgramsLastDraw) {
  UseShader(kPassShader);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  const std::uint64_t start = XxxGlVertexConstantUploads();
  DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF102030u);
  // A new program takes every register once.
  EXPECT_EQ(XxxGlVertexConstantUploads() - start, 256u);
  // The same values set again, and a second draw: nothing goes up.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(m_device->SetVertexShaderConstantF(0, identity, 4), D3D_OK);
  DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF102030u);
  EXPECT_EQ(XxxGlVertexConstantUploads() - start, 256u);
  // Two registers changed (c1 and c7), one set to its own value (c6): two
  // uploads, and the draw sees the new c1 (y scaled by 2, same pixels).
  const float changed[12] = {0, 2, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5};
  ASSERT_EQ(m_device->SetVertexShaderConstantF(1, changed, 1), D3D_OK);
  ASSERT_EQ(m_device->SetVertexShaderConstantF(6, changed + 4, 2), D3D_OK);
  DrawQuad(-1.0f, 0.5f, 1.0f, -0.5f, 0xFF405060u);
  EXPECT_EQ(XxxGlVertexConstantUploads() - start, 258u);
  EXPECT_EQ(PixelAt(32, 1), 0x405060u);
  EXPECT_EQ(PixelAt(32, 30), 0x405060u);
}

// A program 1024 changes behind (as many as the log keeps) and one 1025
// behind: both upload the register changed first since their last draw
// (c1, y scaled by 2) and the one changed over and over (c8) once each.
TEST_F(D3D9GlShaderDrawTest, ConstantsChangedLongAgoOrManyTimesAreUploadedOnceAtTheirLastValue) {
  UseShader(kPassShader);
  for (const UINT changes : {1024u, 1025u}) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    const float row1[4] = {0, 1, 0, 0};
    ASSERT_EQ(m_device->SetVertexShaderConstantF(1, row1, 1), D3D_OK);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF102030u);
    const std::uint64_t start = XxxGlVertexConstantUploads();
    const float doubled[4] = {0, 2, 0, 0};
    ASSERT_EQ(m_device->SetVertexShaderConstantF(1, doubled, 1), D3D_OK);
    for (UINT change = 1; change < changes; ++change) {
      // Every value new, so that every call is a change.
      const float other[4] = {static_cast<float>(change), static_cast<float>(changes), 0, 0};
      ASSERT_EQ(m_device->SetVertexShaderConstantF(8, other, 1), D3D_OK);
    }
    DrawQuad(-1.0f, 0.5f, 1.0f, -0.5f, 0xFF405060u);
    EXPECT_EQ(XxxGlVertexConstantUploads() - start, 2u) << changes << " changes";
    EXPECT_EQ(PixelAt(32, 1), 0x405060u) << changes << " changes";
    EXPECT_EQ(PixelAt(32, 30), 0x405060u) << changes << " changes";
  }
}

// Two programs drawn in turn each keep their own record of what they
// hold: a register changed between them goes up once to each.
TEST_F(D3D9GlShaderDrawTest, ProgramsDrawnInTurnEachUploadWhatChangedSinceTheirOwnLastDraw) {
  const char* const colourFromC9 = "vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, c9\n";
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  UseShader(kPassShader);
  ASSERT_EQ(m_device->SetVertexShaderConstantF(9, green, 1), D3D_OK);
  DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
  IDirect3DVertexShader9* pass = m_shader;
  pass->AddRef();
  UseShader(colourFromC9);
  IDirect3DVertexShader9* coloured = m_shader;
  DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
  EXPECT_EQ(PixelAt(32, 16), 0x00FF00u);
  for (const float* colour : {red, green}) {
    ASSERT_EQ(m_device->SetVertexShaderConstantF(9, colour, 1), D3D_OK);
    const std::uint64_t start = XxxGlVertexConstantUploads();
    ASSERT_EQ(m_device->SetVertexShader(pass), D3D_OK);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
    EXPECT_EQ(PixelAt(32, 16), 0x0000FFu);
    EXPECT_EQ(XxxGlVertexConstantUploads() - start, 1u);
    ASSERT_EQ(m_device->SetVertexShader(coloured), D3D_OK);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
    EXPECT_EQ(PixelAt(32, 16), colour == red ? 0xFF0000u : 0x00FF00u);
    EXPECT_EQ(XxxGlVertexConstantUploads() - start, 2u);
  }
  pass->Release();
}

// A shader drawn many times with c1 changing at every draw and its colour
// register c9 set once: once learnt, c1 goes up alone with each draw and c9
// lives in the draw block, which is written again only when c9 changes;
// c9 changing at every draw too moves it back into the per-draw array. A
// shader that reads constants through the address register keeps every
// register per draw. Every draw shows the colour of its own c9.
TEST_F(D3D9GlShaderDrawTest, ConstantsThatStayFromDrawToDrawMoveIntoTheDrawBlockOnceLearnt) {
  const struct {
    const char* text;
    bool split;
  } cases[] = {
      {"vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, c9\n", true},
      {"vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov a0.x, c10.x\nmov oD0, c[a0.x + 9]\n",
       false},
  };
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  UINT draws = 0;
  // Draws with a new c1 (a y scale a little below 1), and colour when given
  // as c9; checks the pixel.
  const auto draw = [&](const float* colour, DWORD expected) {
    const float row1[4] = {0.0f, 1.0f - 1e-5f * static_cast<float>(draws % 1000 + 1), 0.0f, 0.0f};
    ++draws;
    ASSERT_EQ(m_device->SetVertexShaderConstantF(1, row1, 1), D3D_OK);
    if (colour != nullptr) ASSERT_EQ(m_device->SetVertexShaderConstantF(9, colour, 1), D3D_OK);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
    ASSERT_EQ(PixelAt(32, 16), expected) << draws << " draws";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    UseShader(c.text);
    ASSERT_EQ(m_device->SetVertexShaderConstantF(10, zero, 1), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    draw(green, 0x00FF00u);
    for (UINT i = 0; i < 2 * CXxxGlShaderCache::kSplitWindow; ++i) draw(nullptr, 0x00FF00u);
    // c1 changed: one register up, the block left alone.
    std::uint64_t uploads = XxxGlVertexConstantUploads();
    std::uint64_t writes = XxxGlDrawBlockWrites();
    draw(nullptr, 0x00FF00u);
    EXPECT_EQ(XxxGlVertexConstantUploads() - uploads, 1u);
    EXPECT_EQ(XxxGlDrawBlockWrites() - writes, 0u);
    // c9 changed too: it goes through the block where the split has it.
    uploads = XxxGlVertexConstantUploads();
    writes = XxxGlDrawBlockWrites();
    draw(red, 0xFF0000u);
    EXPECT_EQ(XxxGlVertexConstantUploads() - uploads, c.split ? 1u : 2u);
    EXPECT_EQ(XxxGlDrawBlockWrites() - writes, c.split ? 1u : 0u);
    // c9 changing at every draw: after a window it goes up with each draw
    // and the block stays.
    for (UINT i = 0; i < 2 * CXxxGlShaderCache::kSplitWindow; ++i) {
      draw(i % 2 == 0 ? green : red, i % 2 == 0 ? 0x00FF00u : 0xFF0000u);
    }
    uploads = XxxGlVertexConstantUploads();
    writes = XxxGlDrawBlockWrites();
    draw(green, 0x00FF00u);
    EXPECT_EQ(XxxGlVertexConstantUploads() - uploads, 2u);
    EXPECT_EQ(XxxGlDrawBlockWrites() - writes, 0u);
  }
}

TEST_F(D3D9GlShaderDrawTest, DrawsFromVertexBuffersTakeTheBuffersBoundAtEachDraw) {
  UseShader(kPassShader);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  // The left half red, the right half green, then the left half again in
  // another buffer of the same layout.
  IDirect3DVertexBuffer9* left = QuadBuffer(-1.0f, 1.0f, 0.0f, -1.0f, 0xFFFF0000u);
  IDirect3DVertexBuffer9* right = QuadBuffer(0.0f, 1.0f, 1.0f, -1.0f, 0xFF00FF00u);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  DrawBuffer(left);
  DrawBuffer(right);
  EXPECT_EQ(PixelAt(8, 16), 0xFF0000u);
  EXPECT_EQ(PixelAt(56, 16), 0x00FF00u);
  // A buffer released after its draws and a new one in its place (GL may
  // give it the same name): the draw reads the new buffer's vertices.
  left->Release();
  IDirect3DVertexBuffer9* replaced = QuadBuffer(-1.0f, 1.0f, 0.0f, -1.0f, 0xFF0000FFu);
  ASSERT_NE(replaced, nullptr);
  DrawBuffer(replaced);
  EXPECT_EQ(PixelAt(8, 16), 0x0000FFu);
  // A buffer's vertices changed by a lock: the next draw sees them.
  void* bytes = nullptr;
  ASSERT_EQ(right->Lock(0, 0, &bytes, 0), D3D_OK);
  auto* vertices = static_cast<SColourVertex*>(bytes);
  for (int i = 0; i < 4; ++i) vertices[i].colour = 0xFFFFFF00u;
  ASSERT_EQ(right->Unlock(), D3D_OK);
  DrawBuffer(right);
  EXPECT_EQ(PixelAt(56, 16), 0xFFFF00u);
  EXPECT_EQ(PixelAt(8, 16), 0x0000FFu);
  ASSERT_EQ(m_device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
  replaced->Release();
  right->Release();
}

TEST_F(D3D9GlShaderDrawTest, ACaptureRunInTheDevicesContextLeavesTheNextDrawRight) {
  UseShader(kPassShader);
  IDirect3DVertexBuffer9* quad = QuadBuffer(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF3060A0u);
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  DrawBuffer(quad);
  ASSERT_EQ(PixelAt(32, 16), 0x3060A0u);
  // The capture binds its own program and vertex array in the device's
  // context (current since the draw) and unbinds them after.
  ID3DXBuffer* tokens = nullptr;
  ASSERT_EQ(D3DXAssembleShader(kPassShader, static_cast<UINT>(std::string(kPassShader).size()), nullptr, nullptr, 0,
                               &tokens, nullptr),
            D3D_OK);
  SXxxGlTranslatedShader translated;
  ASSERT_TRUE(XxxGlTranslateVertexShader(static_cast<const DWORD*>(tokens->GetBufferPointer()),
                                         tokens->GetBufferSize() / sizeof(DWORD), &translated));
  tokens->Release();
  SShaderConstants constants;
  SShaderVertexOutput out;
  std::string log;
  ASSERT_TRUE(XxxGlRunTranslatedShader(translated, {{D3DDECLUSAGE_POSITION, 0, {1, 2, 3, 1}}}, constants, &out, &log))
      << log;
  // The same draw with nothing changed on the device (a read-back in
  // between would make the device send everything again anyway).
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  DrawBuffer(quad);
  EXPECT_EQ(PixelAt(32, 16), 0x3060A0u);
  ASSERT_EQ(m_device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
  quad->Release();
}

TEST_F(D3D9GlShaderDrawTest, StatesAClearChangedAreSentAgainToTheNextDraw) {
  UseShader(kPassShader);
  // Colour writes off: the draws leave the cleared colour. The clears in
  // between write every channel (and the depth) whatever the states say.
  ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE), D3D_OK);
  for (const D3DCOLOR clear : {0x00102030u, 0x00405060u}) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0), D3D_OK);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(32, 16), clear & 0xFFFFFFu) << std::hex << clear;
  }
  // Depth writes off: a quad behind the first one's depth still shows,
  // after a clear that wrote depth 1.
  ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
  DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF00FF00u);
  EXPECT_EQ(PixelAt(32, 16), 0x00FF00u);
}

TEST_F(D3D9GlShaderDrawTest, TheSpecularColourIsAddedWheneverItsConstantsMakeItOtherThanBlack) {
  // oD1 is c7 (the vertex alpha is 1): black while c7 is zero, when the
  // draw leaves the addition out; added again as soon as c7 is not.
  UseShader("vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\nmul oD1, v1.w, c7\n");
  ASSERT_EQ(m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE), D3D_OK);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const struct {
    const float* specular;
    DWORD enabled;
    DWORD expected;
  } steps[] = {
      {black, TRUE, 0x0000FFu}, {red, TRUE, 0xFF00FFu},   {black, TRUE, 0x0000FFu},
      {red, FALSE, 0x0000FFu},  {red, TRUE, 0xFF00FFu},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(m_device->SetVertexShaderConstantF(7, step.specular, 1), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_SPECULARENABLE, step.enabled), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF0000FFu);
    EXPECT_EQ(PixelAt(32, 16), step.expected) << "red " << step.specular[0] << ", enabled " << step.enabled;
  }
}

TEST_F(D3D9GlShaderDrawTest, VertexFogIsTheShadersFogOutput) {
  // The sprite batch's distance fog: oFog = c4.x - z * c4.y.
  UseShader(kDistanceFogShader);
  const float fog[4] = {0.5f, 0.5f, 0.0f, 0.0f};  // z 0.5: oFog 0.25
  ASSERT_EQ(m_device->SetVertexShaderConstantF(4, fog, 1), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGCOLOR, 0x00FFFFFFu), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0xFF000040u);
  // 0.25 of the vertex colour, 0.75 of the fog colour: 191, 191, 207.
  const DWORD pixel = PixelAt(32, 16);
  const int expected[3] = {207, 191, 191};  // blue, green, red
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_NEAR(static_cast<int>((pixel >> (8 * channel)) & 0xFF), expected[channel], 2) << std::hex << pixel;
  }
}

}  // namespace
// The declaration a vertex format stands for when a shader draws with it:
// element by element (stream, offset, type, usage, index), ended by the end
// element; formats without a position or with five float weights have none.
TEST(D3D9GlFvfDeclaration, EachFormatGivesDirect3DsElements) {
  struct SCase {
    const char* name;
    DWORD fvf;
    bool made;
    std::vector<std::array<int, 4>> elements;  // offset, type, usage, index
  };
  constexpr int F1 = D3DDECLTYPE_FLOAT1, F2 = D3DDECLTYPE_FLOAT2, F3 = D3DDECLTYPE_FLOAT3, F4 = D3DDECLTYPE_FLOAT4;
  constexpr int COL = D3DDECLTYPE_D3DCOLOR, UB4 = D3DDECLTYPE_UBYTE4;
  constexpr int POS = D3DDECLUSAGE_POSITION, POST = D3DDECLUSAGE_POSITIONT, BW = D3DDECLUSAGE_BLENDWEIGHT,
                BI = D3DDECLUSAGE_BLENDINDICES, NRM = D3DDECLUSAGE_NORMAL, PSZ = D3DDECLUSAGE_PSIZE,
                CLR = D3DDECLUSAGE_COLOR, TEX = D3DDECLUSAGE_TEXCOORD;
  const SCase cases[] = {
      {"xyz", D3DFVF_XYZ, true, {{0, F3, POS, 0}}},
      {"xyzrhw diffuse tex1", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, true,
       {{0, F4, POST, 0}, {16, COL, CLR, 0}, {20, F2, TEX, 0}}},
      {"xyzw", D3DFVF_XYZW, true, {{0, F4, POS, 0}}},
      {"xyzb1", D3DFVF_XYZB1, true, {{0, F3, POS, 0}, {12, F1, BW, 0}}},
      {"xyzb4 normal", D3DFVF_XYZB4 | D3DFVF_NORMAL, true, {{0, F3, POS, 0}, {12, F4, BW, 0}, {28, F3, NRM, 0}}},
      {"xyzb1 last beta ubyte4", D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4, true, {{0, F3, POS, 0}, {12, UB4, BI, 0}}},
      {"xyzb3 last beta colour", D3DFVF_XYZB3 | D3DFVF_LASTBETA_D3DCOLOR, true,
       {{0, F3, POS, 0}, {12, F2, BW, 0}, {20, COL, BI, 0}}},
      {"xyzb5 last beta ubyte4", D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4, true,
       {{0, F3, POS, 0}, {12, F4, BW, 0}, {28, UB4, BI, 0}}},
      {"xyzb5 without last beta", D3DFVF_XYZB5, false, {}},
      {"everything", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4 |
           (1u << 16) | (2u << 18) | (3u << 20),
       true,
       {{0, F3, POS, 0},
        {12, F3, NRM, 0},
        {24, F1, PSZ, 0},
        {28, COL, CLR, 0},
        {32, COL, CLR, 1},
        {36, F3, TEX, 0},
        {48, F4, TEX, 1},
        {64, F1, TEX, 2},
        {68, F2, TEX, 3}}},
      {"no position", D3DFVF_DIFFUSE | D3DFVF_TEX1, false, {}},
  };
  for (const SCase& c : cases) {
    std::vector<D3DVERTEXELEMENT9> elements = {{7, 7, 7, 7, 7, 7}};
    ASSERT_EQ(XxxGlFvfDeclaration(c.fvf, &elements), c.made) << c.name;
    if (!c.made) {
      ASSERT_EQ(elements.size(), 1u) << c.name << ": left alone";
      EXPECT_EQ(elements[0].Stream, 7) << c.name;
      continue;
    }
    ASSERT_EQ(elements.size(), c.elements.size() + 1) << c.name;
    for (std::size_t e = 0; e < c.elements.size(); ++e) {
      const std::string what = std::string(c.name) + " element " + std::to_string(e);
      EXPECT_EQ(elements[e].Stream, 0) << what;
      EXPECT_EQ(elements[e].Offset, c.elements[e][0]) << what;
      EXPECT_EQ(elements[e].Type, c.elements[e][1]) << what;
      EXPECT_EQ(elements[e].Method, D3DDECLMETHOD_DEFAULT) << what;
      EXPECT_EQ(elements[e].Usage, c.elements[e][2]) << what;
      EXPECT_EQ(elements[e].UsageIndex, c.elements[e][3]) << what;
    }
    EXPECT_EQ(elements.back().Stream, 0xFF) << c.name;
    EXPECT_EQ(elements.back().Type, D3DDECLTYPE_UNUSED) << c.name;
  }
}

// The fixed-function path skips the blend weights by their count: one
// float per beta.
TEST(D3D9GlFvfDeclaration, TheFixedPathSkipsOneFloatPerBeta) {
  const SXxxGlVertexLayout one = XxxGlParseFvf(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
  ASSERT_TRUE(one.valid);
  EXPECT_EQ(one.diffuseOffset, 16u);
  EXPECT_EQ(one.size, 20u);
  const SXxxGlVertexLayout five = XxxGlParseFvf(D3DFVF_XYZB5 | D3DFVF_TEX1);
  ASSERT_TRUE(five.valid);
  EXPECT_EQ(five.texOffset[0], 32u);
  EXPECT_EQ(five.size, 40u);
}

}  // namespace vorna_gl_test

#else

TEST(D3D9GlShaderDrawTest, NotInThisBuild) {
  GTEST_SKIP() << "the OpenGL backend is not in this build (libepoxy was not found)";
}

#endif
