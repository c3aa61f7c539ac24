// Whole draws on the OpenGL backend read back as pixels: a skinned quad of
// two bones, a mesh whose fog comes from a per-cell height table read
// through a0, sprites flushed from a ring buffer with distance and with
// height fog, table fog under a vertex shader, declarations without a
// vertex shader, and draws with a pixel shader set.
#include <gtest/gtest.h>

#ifdef VORNA_HAVE_GL

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/gl/D3D9GlShaderDraw.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/tests/SpriteShaderTexts.h"

namespace vorna_gl_test {
namespace {

// Expected colours: red and blue of a fog factor f between a red vertex
// colour and a blue fog colour.
DWORD SceneFogged(float fog) {
  const float f = std::fmin(1.0f, std::fmax(0.0f, fog));
  const auto red = static_cast<DWORD>(std::lround(255.0f * f));
  const auto blue = static_cast<DWORD>(std::lround(255.0f * (1.0f - f)));
  return (red << 16) | blue;
}

class D3D9GlShaderSceneTest : public D3D9GlTest {
 protected:
  void TearDown() override {
    for (IUnknown* object : m_objects) object->Release();
    m_objects.clear();
    XxxGlSetPixelShaderVersionForTests(D3DPS_VERSION(2, 0));
    D3D9GlTest::TearDown();
  }

  template <class T>
  T* Keep(T* object) {
    if (object != nullptr) m_objects.push_back(object);
    return object;
  }

  IDirect3DVertexShader9* Shader(const char* text) {
    ID3DXBuffer* tokens = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result =
        D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &tokens, &errors);
    EXPECT_EQ(result, D3D_OK) << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors != nullptr) errors->Release();
    if (tokens == nullptr) return nullptr;
    IDirect3DVertexShader9* shader = nullptr;
    EXPECT_EQ(m_device->CreateVertexShader(static_cast<const DWORD*>(tokens->GetBufferPointer()), &shader), D3D_OK);
    tokens->Release();
    return Keep(shader);
  }

  IDirect3DVertexDeclaration9* Declaration(const D3DVERTEXELEMENT9* elements) {
    IDirect3DVertexDeclaration9* declaration = nullptr;
    EXPECT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    return Keep(declaration);
  }

  IDirect3DVertexBuffer9* Vertices(const void* data, UINT bytes, DWORD usage = D3DUSAGE_WRITEONLY) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(m_device->CreateVertexBuffer(bytes, usage, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    if (buffer == nullptr) return nullptr;
    if (data != nullptr) {
      void* locked = nullptr;
      EXPECT_EQ(buffer->Lock(0, bytes, &locked, 0), D3D_OK);
      if (locked != nullptr) std::memcpy(locked, data, bytes);
      EXPECT_EQ(buffer->Unlock(), D3D_OK);
    }
    return Keep(buffer);
  }

  IDirect3DIndexBuffer9* Indices(const std::vector<WORD>& indices) {
    IDirect3DIndexBuffer9* buffer = nullptr;
    const auto bytes = static_cast<UINT>(indices.size() * sizeof(WORD));
    EXPECT_EQ(m_device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    if (buffer == nullptr) return nullptr;
    void* locked = nullptr;
    EXPECT_EQ(buffer->Lock(0, bytes, &locked, 0), D3D_OK);
    if (locked != nullptr) std::memcpy(locked, indices.data(), bytes);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    return Keep(buffer);
  }

  void SetConstants(UINT start, const std::vector<float>& values) {
    ASSERT_EQ(m_device->SetVertexShaderConstantF(start, values.data(), static_cast<UINT>(values.size() / 4)), D3D_OK);
  }

  // Red vertices fogged towards blue, no culling, no depth test.
  void FogTowardsBlue(DWORD tableMode) {
    ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGCOLOR, 0x000000FFu), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGTABLEMODE, tableMode), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE), D3D_OK);
  }

  // Every pixel of the frame against the expected colour of its place
  // (within 2 per channel); the first few differences are reported.
  template <class F>
  void ExpectFrame(const F& expected, const std::string& what) {
    const std::vector<DWORD> frame = Frame();
    ASSERT_EQ(frame.size(), 64u * 32u);
    int wrong = 0;
    for (UINT y = 0; y < 32; ++y) {
      for (UINT x = 0; x < 64; ++x) {
        const DWORD actual = frame[y * 64 + x] & 0xFFFFFFu;
        const ::testing::AssertionResult near = GlChannelsNear(actual, expected(x, y), 2);
        if (!near && ++wrong <= 4) ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") " << near.message();
      }
    }
    EXPECT_EQ(wrong, 0) << what;
  }

  std::vector<IUnknown*> m_objects;
};

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Two bones of a palette of 4-register matrices at c10, each vertex's bone
// numbers from UBYTE4 indices and its two weights from a FLOAT2.
TEST_F(D3D9GlShaderSceneTest, ASkinnedQuadOfTwoBonesLandsWhereTheWeightedBonesPutIt) {
  struct SSkinVertex {
    float x, y, z;
    float weights[2];
    BYTE bones[4];
    D3DCOLOR colour;
  };
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
      {0, 20, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
      {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      D3DDECL_END(),
  };
  IDirect3DVertexShader9* shader = Shader(
      "vs_1_1\n"
      "dcl_position v0\n"
      "dcl_blendweight v1\n"
      "dcl_blendindices v2\n"
      "dcl_color v3\n"
      "mul r0.xy, v2.xy, c8.x\n"
      "mov a0.x, r0.x\n"
      "m4x4 r1, v0, c[a0.x + 10]\n"
      "mov a0.x, r0.y\n"
      "m4x4 r2, v0, c[a0.x + 10]\n"
      "mul r1, r1, v1.x\n"
      "mad r1, r2, v1.y, r1\n"
      "m4x4 oPos, r1, c0\n"
      "mov oD0, v3\n");
  ASSERT_NE(shader, nullptr);
  ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(m_device->SetVertexDeclaration(Declaration(elements)), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  SetConstants(0, std::vector<float>(kIdentity, kIdentity + 16));
  SetConstants(8, {4, 0, 0, 0});
  // Bone 0 throws the quad off the target (a wrong index shows), bones 1
  // to 3 move it by (0.5, 0), (0, 0.5) and (-0.25, -0.25) in clip space.
  const float moves[4][2] = {{5.0f, 5.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {-0.25f, -0.25f}};
  for (UINT bone = 0; bone < 4; ++bone) {
    SetConstants(10 + bone * 4, {1, 0, 0, moves[bone][0], 0, 1, 0, moves[bone][1], 0, 0, 1, 0, 0, 0, 0, 1});
  }
  // The quad alone covers pixels 16-47, rows 8-23 (a clip step is 1/32
  // across, 1/16 down).
  const struct {
    BYTE bones[2];
    float weights[2];
    D3DCOLOR colour;
    int left, top, right, bottom;  // the pixels covered, right and bottom exclusive
  } cases[] = {
      {{1, 2}, {0.5f, 0.5f}, 0xFF30C060u, 24, 4, 56, 20},
      {{1, 3}, {1.0f, 0.0f}, 0xFFC03060u, 32, 8, 64, 24},
      {{2, 3}, {0.25f, 0.75f}, 0xFF6030C0u, 10, 9, 42, 25},
  };
  for (const auto& c : cases) {
    SSkinVertex quad[4];
    const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (int i = 0; i < 4; ++i) {
      quad[i] = SSkinVertex{corners[i][0], corners[i][1], 0.5f, {c.weights[0], c.weights[1]},
                            {c.bones[0], c.bones[1], 0, 0}, c.colour};
    }
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SSkinVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ExpectFrame(
        [&c](UINT x, UINT y) {
          const bool inside = static_cast<int>(x) >= c.left && static_cast<int>(x) < c.right &&
                              static_cast<int>(y) >= c.top && static_cast<int>(y) < c.bottom;
          return inside ? c.colour & 0xFFFFFFu : 0u;
        },
        "bones " + std::to_string(c.bones[0]) + " and " + std::to_string(c.bones[1]));
  }
}

// A mesh of two cells from two streams (positions; the cell number) drawn
// indexed from a base vertex: each vertex reads its cell's fog register
// through a0, fog = start + height * slope.
TEST_F(D3D9GlShaderSceneTest, AMeshReadsItsCellsFogFromTheHeightTableThroughA0) {
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {1, 0, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END(),
  };
  IDirect3DVertexShader9* shader = Shader(
      "vs_1_1\n"
      "dcl_position v0\n"
      "dcl_texcoord0 v1\n"
      "m4x4 oPos, v0, c0\n"
      "mov a0.x, v1.x\n"
      "mov r0, c[a0.x + 20]\n"
      "mad oFog, v0.y, r0.y, r0.x\n"
      "mov oD0, c5\n");
  ASSERT_NE(shader, nullptr);
  // Two leading vertices the draw skips through its base vertex; cell 0 is
  // the left half, cell 1 the right.
  const float positions[10][3] = {{9, 9, 0},     {9, 9, 0},    {-1, 1, 0.5f}, {0, 1, 0.5f}, {-1, -1, 0.5f},
                                  {0, -1, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f},  {0, -1, 0.5f}, {1, -1, 0.5f}};
  const float cells[10] = {1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
  ASSERT_EQ(m_device->SetStreamSource(0, Vertices(positions, sizeof positions), 0, 12), D3D_OK);
  ASSERT_EQ(m_device->SetStreamSource(1, Vertices(cells, sizeof cells), 0, 4), D3D_OK);
  ASSERT_EQ(m_device->SetIndices(Indices({0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6})), D3D_OK);
  ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(m_device->SetVertexDeclaration(Declaration(elements)), D3D_OK);
  SetConstants(0, std::vector<float>(kIdentity, kIdentity + 16));
  SetConstants(5, {1, 0, 0, 1});
  // Cell 0: constant fog 0.5; cell 1: 0.5 + 0.5 y; c22 is never read.
  SetConstants(20, {0.5f, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0});
  FogTowardsBlue(D3DFOG_NONE);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 8, 0, 4), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  // Pixel (x, y) is sampled at clip y = 1 - y / 16.
  ExpectFrame(
      [](UINT x, UINT y) { return SceneFogged(x < 32 ? 0.5f : 0.5f + 0.5f * (1.0f - static_cast<float>(y) / 16.0f)); },
      "height table");
}

// The sprite batch's flush: four vertices a sprite (24 bytes: position,
// colour, u, v) written into a dynamic ring (the first lock discards, the
// next appends), six indices a quad, each lock drawn from its first vertex;
// c0-c3 the transposed world-view-projection, c4 the fog constants.
TEST_F(D3D9GlShaderSceneTest, SpritesFlushedFromTheRingAreFoggedByDistanceAndByHeight) {
  struct SSpriteVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
  };
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END(),
  };
  constexpr UINT kQuads = 8;
  std::vector<WORD> ring;
  for (WORD i = 0; i < kQuads; ++i) {
    for (const WORD corner : {0, 1, 3, 0, 3, 2}) ring.push_back(static_cast<WORD>(4 * i + corner));
  }
  IDirect3DIndexBuffer9* indices = Indices(ring);
  IDirect3DVertexBuffer9* vertices =
      Vertices(nullptr, kQuads * 4 * sizeof(SSpriteVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
  ASSERT_NE(vertices, nullptr);
  IDirect3DVertexDeclaration9* declaration = Declaration(elements);
  // Projection (x, y, 0.5 z, z) with world and view the identity: sprite A
  // at depth 2 covers pixels 8-23, rows 12-19; sprite B at depth 4 pixels
  // 40-55, the same rows. Clip z is half the depth.
  SetConstants(0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1, 0});
  struct SSprite {
    float x, y, z, half;
  };
  const SSprite sprites[2] = {{-1.0f, 0.0f, 2.0f, 0.5f}, {2.0f, 0.0f, 4.0f, 1.0f}};
  const struct {
    const char* name;
    const char* shader;
    float c4[2];
    float (*fog)(float z, UINT row);
  } cases[] = {
      // Start 0, end 4, bias 0: k = 0.25, c4 = (end k + bias, k).
      {"distance", kDistanceFogShader, {1.0f, 0.25f}, [](float z, UINT) { return 1.0f - 0.5f * z * 0.25f; }},
      // Height fog 0.5 + 0.4 y, the row's y in the world.
      {"height", kHeightFogShader, {0.5f, 0.4f},
       [](float z, UINT row) { return 0.5f + 0.4f * (1.0f - static_cast<float>(row) / 16.0f) * z; }},
  };
  for (const auto& c : cases) {
    IDirect3DVertexShader9* shader = Shader(c.shader);
    ASSERT_NE(shader, nullptr);
    SetConstants(4, {c.c4[0], c.c4[1], 0, 0});
    FogTowardsBlue(D3DFOG_NONE);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    UINT cursor = 0;
    for (const SSprite& s : sprites) {
      void* locked = nullptr;
      ASSERT_EQ(vertices->Lock(cursor * sizeof(SSpriteVertex), 4 * sizeof(SSpriteVertex), &locked,
                               cursor == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE),
                D3D_OK);
      ASSERT_NE(locked, nullptr);
      const float h = s.half;
      const SSpriteVertex quad[4] = {{s.x - h, s.y - h, s.z, 0xFFFF0000u, 0, 0},
                                     {s.x + h, s.y - h, s.z, 0xFFFF0000u, 1, 0},
                                     {s.x - h, s.y + h, s.z, 0xFFFF0000u, 0, 1},
                                     {s.x + h, s.y + h, s.z, 0xFFFF0000u, 1, 1}};
      std::memcpy(locked, quad, sizeof quad);
      ASSERT_EQ(vertices->Unlock(), D3D_OK);
      ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
      ASSERT_EQ(m_device->SetVertexDeclaration(declaration), D3D_OK);
      ASSERT_EQ(m_device->SetStreamSource(0, vertices, 0, sizeof(SSpriteVertex)), D3D_OK);
      ASSERT_EQ(m_device->SetIndices(indices), D3D_OK);
      EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(cursor), 0, 4, 0, 2), D3D_OK);
      cursor += 4;
    }
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ExpectFrame(
        [&c](UINT x, UINT y) -> DWORD {
          if (y < 12 || y >= 20) return 0;
          if (x >= 8 && x < 24) return SceneFogged(c.fog(2.0f, y));
          if (x >= 40 && x < 56) return SceneFogged(c.fog(4.0f, y));
          return 0;
        },
        c.name);
  }
}

// Table fog under a vertex shader reads the pixel's depth, or its w when
// the projection transform is W-friendly; the shader's oFog plays no part.
TEST_F(D3D9GlShaderSceneTest, TableFogWithAShaderReadsThePixelsDepthOrW) {
  struct SDepthVertex {
    float x, y, z;
  };
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      D3DDECL_END(),
  };
  IDirect3DVertexShader9* shader = Shader(
      "vs_1_1\n"
      "dcl_position v0\n"
      "m4x4 oPos, v0, c0\n"
      "mov oD0, c5\n"
      "mov oFog, c6.x\n");
  ASSERT_NE(shader, nullptr);
  ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(m_device->SetVertexDeclaration(Declaration(elements)), D3D_OK);
  SetConstants(5, {1, 0, 0, 1, 0.25f, 0, 0, 0});
  D3DMATRIX wFriendly{};
  wFriendly._11 = wFriendly._22 = wFriendly._34 = 1.0f;
  wFriendly._33 = 0.5f;
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  const struct {
    const char* name;
    DWORD mode;
    float start, end, density;
    bool wFriendly;
    float w;            // the clip w the shader writes (x, y scaled alike)
    float leftZ, rightZ;  // input depth at the left and right edge
    float (*fog)(UINT x);
  } cases[] = {
      {"linear, depth 0.25", D3DFOG_LINEAR, 0.0f, 1.0f, 0.0f, false, 1.0f, 0.25f, 0.25f,
       [](UINT) { return 0.75f; }},
      // Depth 0 at clip x -1 to 1 at clip x 1: pixel x sits at depth x / 64.
      {"linear, depth across", D3DFOG_LINEAR, 0.0f, 1.0f, 0.0f, false, 1.0f, 0.0f, 1.0f,
       [](UINT x) { return 1.0f - static_cast<float>(x) / 64.0f; }},
      {"exp, depth 0.25", D3DFOG_EXP, 0.0f, 0.0f, 1.0f, false, 1.0f, 0.25f, 0.25f,
       [](UINT) { return std::exp(-0.25f); }},
      {"exp2, depth 0.5", D3DFOG_EXP2, 0.0f, 0.0f, 2.0f, false, 1.0f, 0.5f, 0.5f,
       [](UINT) { return std::exp(-1.0f); }},
      // Where the two exponential formulas part: exp would give exp(-0.5)
      // for the first, exp2 exp(-1.5 x / 64 squared) against exp(-1.5 x / 64)
      // across the frame.
      {"exp2, depth 0.25", D3DFOG_EXP2, 0.0f, 0.0f, 2.0f, false, 1.0f, 0.25f, 0.25f,
       [](UINT) { return std::exp(-0.25f); }},
      {"exp, depth across", D3DFOG_EXP, 0.0f, 0.0f, 1.5f, false, 1.0f, 0.0f, 1.0f,
       [](UINT x) { return std::exp(-1.5f * static_cast<float>(x) / 64.0f); }},
      {"exp2, depth across", D3DFOG_EXP2, 0.0f, 0.0f, 1.5f, false, 1.0f, 0.0f, 1.0f,
       [](UINT x) {
         const float d = 1.5f * static_cast<float>(x) / 64.0f;
         return std::exp(-d * d);
       }},
      // W-friendly: w 2 from start 0 to end 4 is half fogged (the depth,
      // 0.5, would give 0.875).
      {"linear, w 2", D3DFOG_LINEAR, 0.0f, 4.0f, 0.0f, true, 2.0f, 0.5f, 0.5f, [](UINT) { return 0.5f; }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(m_device->SetTransform(D3DTS_PROJECTION, c.wFriendly ? &wFriendly : &identity), D3D_OK);
    SetConstants(0, {c.w, 0, 0, 0, 0, c.w, 0, 0, 0, 0, 1, 0, 0, 0, 0, c.w});
    FogTowardsBlue(c.mode);
    float values[3] = {c.start, c.end, c.density};
    DWORD bits[3];
    std::memcpy(bits, values, sizeof bits);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGSTART, bits[0]), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGEND, bits[1]), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGDENSITY, bits[2]), D3D_OK);
    const SDepthVertex quad[4] = {{-1, 1, c.leftZ * c.w}, {1, 1, c.rightZ * c.w}, {-1, -1, c.leftZ * c.w},
                                  {1, -1, c.rightZ * c.w}};
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SDepthVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ExpectFrame([&c](UINT x, UINT) { return SceneFogged(c.fog(x)); }, c.name);
  }
}

// Without a vertex shader a declaration feeds the fixed-function path:
// positions transformed or pretransformed, colours and coordinate sets from
// any stream; a declaration without a position draws nothing.
TEST_F(D3D9GlShaderSceneTest, ADeclarationWithoutAShaderFeedsTheFixedFunctionPath) {
  const D3DVERTEXELEMENT9 twoStreams[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      D3DDECL_END(),
  };
  const D3DVERTEXELEMENT9 pretransformed[] = {
      {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
      {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      {0, 20, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
      D3DDECL_END(),
  };
  const D3DVERTEXELEMENT9 noPosition[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
      {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      D3DDECL_END(),
  };
  ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  ASSERT_EQ(m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
  // Transformed: x and y from -0.5 to 0.5 (pixels 16-47, rows 8-23) with the
  // identity transforms, the colours in a stream of their own.
  const float positions[4][3] = {{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
  const D3DCOLOR colours[4] = {0xFF2080C0u, 0xFF2080C0u, 0xFF2080C0u, 0xFF2080C0u};
  ASSERT_EQ(m_device->SetStreamSource(0, Vertices(positions, sizeof positions), 0, 12), D3D_OK);
  ASSERT_EQ(m_device->SetStreamSource(1, Vertices(colours, sizeof colours), 0, 4), D3D_OK);
  auto inside = [](UINT x, UINT y, UINT left, UINT top, UINT right, UINT bottom) {
    return x >= left && x < right && y >= top && y < bottom;
  };
  for (const bool withPosition : {true, false}) {
    ASSERT_EQ(m_device->SetVertexDeclaration(Declaration(withPosition ? twoStreams : noPosition)), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ExpectFrame([&](UINT x, UINT y) { return withPosition && inside(x, y, 16, 8, 48, 24) ? 0x2080C0u : 0u; },
                withPosition ? "two streams" : "no position");
  }
  // Pretransformed from memory, with the specular colour added.
  struct SRhw {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
  };
  const SRhw quad[4] = {{3.5f, 1.5f, 0.5f, 1, 0xFF400000u, 0xFF000030u},
                        {9.5f, 1.5f, 0.5f, 1, 0xFF400000u, 0xFF000030u},
                        {3.5f, 5.5f, 0.5f, 1, 0xFF400000u, 0xFF000030u},
                        {9.5f, 5.5f, 0.5f, 1, 0xFF400000u, 0xFF000030u}};
  ASSERT_EQ(m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetVertexDeclaration(Declaration(pretransformed)), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SRhw)), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  ExpectFrame([&](UINT x, UINT y) { return inside(x, y, 4, 2, 10, 6) ? 0x400030u : 0u; }, "pretransformed");
}

// A vertex shader drawn with a vertex format instead of a declaration reads
// the declaration the format stands for: here position, one blend weight
// and UBYTE4 indices (XYZB2 with the last beta as indices), then the
// diffuse colour. The index picks the colour register; the weight scales
// the quad.
TEST_F(D3D9GlShaderSceneTest, AShaderDrawnWithAVertexFormatReadsTheFormatsElements) {
  IDirect3DVertexShader9* shader = Shader(
      "vs_1_1\n"
      "dcl_position v0\n"
      "dcl_blendweight v1\n"
      "dcl_blendindices v2\n"
      "dcl_color v3\n"
      "mov a0.x, v2.x\n"
      "mul r0.xy, v0, v1.x\n"
      "mov r0.zw, v0\n"
      "mov oPos, r0\n"
      "add oD0, v3, c[a0.x + 10]\n");
  ASSERT_NE(shader, nullptr);
  struct SVertex {
    float x, y, z, weight;
    BYTE indices[4];
    D3DCOLOR diffuse;
  };
  // Weight 0.5 halves x and y of the quad from -1 to 1: pixels 16-47 and
  // rows 8-23. Index 2 adds c12 (blue 0.5) to the red vertex colour.
  const SVertex quad[4] = {{-1, 1, 0.5f, 0.5f, {2, 0, 0, 0}, 0xFF800000u},
                           {1, 1, 0.5f, 0.5f, {2, 0, 0, 0}, 0xFF800000u},
                           {-1, -1, 0.5f, 0.5f, {2, 0, 0, 0}, 0xFF800000u},
                           {1, -1, 0.5f, 0.5f, {2, 0, 0, 0}, 0xFF800000u}};
  SetConstants(10, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 128.0f / 255.0f, 0});
  ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  ASSERT_EQ(m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  ExpectFrame([](UINT x, UINT y) { return x >= 16 && x < 48 && y >= 8 && y < 24 ? 0x800080u : 0u; },
              "XYZB2 | LASTBETA_UBYTE4 | DIFFUSE");
  // A format without a position draws nothing.
  ASSERT_EQ(m_device->SetFVF(D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  ExpectFrame([](UINT, UINT) { return 0u; }, "no position");
}

std::vector<std::string>* s_pSceneLog = nullptr;

void SceneLogLine(void*, int, SDL_LogPriority, const char* message) {
  if (s_pSceneLog != nullptr) s_pSceneLog->push_back(message);
}

// Pixel shaders: refused while the caps say version 0; with a version a
// test sets they are made, and a draw with one the translator refuses (1.4)
// uses the texture stages and says so once.
TEST_F(D3D9GlShaderSceneTest, APixelShaderIsMadeUpToTheCapsVersionAndDrawsWithTheStages) {
  const DWORD ps11[] = {0xFFFF0101u, 0x0000FFFFu};
  const DWORD ps14[] = {0xFFFF0104u, 0x0000FFFFu};
  const DWORD ps20[] = {0xFFFF0200u, 0x0000FFFFu};
  const struct {
    DWORD version;
    const DWORD* tokens;
    HRESULT expected;
  } cases[] = {
      {D3DPS_VERSION(0, 0), ps11, D3DERR_INVALIDCALL},
      {D3DPS_VERSION(1, 4), ps11, D3D_OK},
      {D3DPS_VERSION(1, 4), ps14, D3D_OK},
      {D3DPS_VERSION(1, 4), ps20, D3DERR_INVALIDCALL},
  };
  EXPECT_EQ(XxxGlPixelShaderVersion(), D3DPS_VERSION(2, 0));
  DWORD deviceVersion = XxxGlPixelShaderVersion();  // the fixture's device
  for (const auto& c : cases) {
    if (c.version != deviceVersion) {
      XxxGlSetPixelShaderVersionForTests(c.version);
      m_device->Release();
      m_device = nullptr;
      D3DPRESENT_PARAMETERS p = Windowed(64, 32);
      ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device),
                D3D_OK);
      deviceVersion = c.version;
    }
    D3DCAPS9 caps{};
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.PixelShaderVersion, c.version);
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(m_device->CreatePixelShader(c.tokens, &shader), c.expected) << std::hex << c.tokens[0];
    if (shader != nullptr) shader->Release();
  }
  // The device of the last case reports 1.4.
  IDirect3DPixelShader9* shader = nullptr;
  ASSERT_EQ(m_device->CreatePixelShader(ps14, &shader), D3D_OK);
  Keep(shader);
  std::vector<std::string> log;
  SDL_LogOutputFunction previous = nullptr;
  void* previousData = nullptr;
  SDL_LogGetOutputFunction(&previous, &previousData);
  s_pSceneLog = &log;
  SDL_LogSetOutputFunction(SceneLogLine, nullptr);
  ASSERT_EQ(m_device->SetPixelShader(shader), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF10E070u), D3D_OK);
  ASSERT_EQ(m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  DrawRhwRectangle(0, 0, 32, 32, 0xFFFFFFFFu);
  DrawRhwRectangle(32, 0, 64, 16, 0xFFFFFFFFu);
  SDL_LogSetOutputFunction(previous, previousData);
  s_pSceneLog = nullptr;
  ExpectFrame([](UINT x, UINT y) { return x < 32 || y < 16 ? 0x10E070u : 0u; }, "stages in place of the shader");
  EXPECT_EQ(log.size(), 1u);
  if (!log.empty()) {
    EXPECT_NE(log.front().find("cannot translate"), std::string::npos) << log.front();
  }
}

}  // namespace
}  // namespace vorna_gl_test

#else

TEST(D3D9GlShaderSceneTest, NotInThisBuild) {
  GTEST_SKIP() << "the OpenGL backend is not in this build (libepoxy was not found)";
}

#endif
