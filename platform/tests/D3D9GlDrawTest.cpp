// Drawing through the OpenGL backend's fixed-function path: where vertices
// land, buffers, culling.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

TEST_F(D3D9GlTest, PretransformedQuadCoversExactlyItsPixels) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  DrawRhwRectangle(4, 6, 12, 10, 0xFFFF8040u);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  UINT covered = 0;
  for (UINT y = 0; y < 32; ++y) {
    for (UINT x = 0; x < 64; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 6 && y < 10;
      const DWORD rgb = pixels[y * 64 + x] & 0xFFFFFFu;
      EXPECT_EQ(rgb, inside ? 0xFF8040u : 0u) << x << ", " << y;
      covered += inside ? 1 : 0;
    }
  }
  EXPECT_EQ(covered, 32u);
}

// A vertex of FVF 0x42: position and colour.
struct SGlColouredVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};

D3DMATRIX GlTestTranslation(float x, float y, float z) {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

// A projection that maps world x, y to pixels of the 64 x 32 target.
D3DMATRIX GlTestPixelProjection() {
  D3DMATRIX m{};
  m._11 = 1.0f / 32.0f;
  m._22 = -1.0f / 16.0f;
  m._33 = 1.0f;
  m._41 = -1.0f;
  m._42 = 1.0f;
  m._44 = 1.0f;
  return m;
}

struct SGlPixelProbe {
  UINT x, y;
  bool inside;
};

// The triangle (9.5, 4.5), (25.5, 4.5), (9.5, 20.5) in pixels: pixel centres
// with x >= 10, y >= 5 and (x - 9.5) + (y - 4.5) < 16.
const SGlPixelProbe kGlTriangleProbes[] = {
    {10, 5, true},  {24, 5, true},  {10, 19, true},  {15, 10, true},  {9, 5, false},
    {10, 4, false}, {25, 6, false}, {10, 21, false}, {20, 15, false},
};

// World, view and projection as Direct3D's row vectors: the world and view
// translations add up to (10, 5).
void SetGlPixelTransforms(IDirect3DDevice9* device) {
  const D3DMATRIX world = GlTestTranslation(6.0f, 2.0f, 0.0f);
  const D3DMATRIX view = GlTestTranslation(4.0f, 3.0f, 0.0f);
  const D3DMATRIX projection = GlTestPixelProjection();
  ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
  ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &view), D3D_OK);
  ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
}

const SGlColouredVertex kGlTriangle[3] = {
    {-0.5f, -0.5f, 0.5f, 0xFF00FF00u},
    {15.5f, -0.5f, 0.5f, 0xFF00FF00u},
    {-0.5f, 15.5f, 0.5f, 0xFF00FF00u},
};

void ExpectGlTriangle(const std::vector<DWORD>& pixels) {
  ASSERT_EQ(pixels.size(), 64u * 32u);
  for (const SGlPixelProbe& probe : kGlTriangleProbes) {
    EXPECT_EQ(pixels[probe.y * 64 + probe.x] & 0xFFFFFFu, probe.inside ? 0x00FF00u : 0u) << probe.x << ", " << probe.y;
  }
}

TEST_F(D3D9GlTest, TransformedTriangleFromAVertexBufferLandsOnItsPixels) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  SetGlPixelTransforms(m_device);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(sizeof kGlTriangle * 2, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                         D3DPOOL_MANAGED, &buffer, nullptr),
            D3D_OK);
  void* data = nullptr;
  // The triangle is the buffer's second one.
  ASSERT_EQ(buffer->Lock(sizeof kGlTriangle, sizeof kGlTriangle, &data, 0), D3D_OK);
  std::memcpy(data, kGlTriangle, sizeof kGlTriangle);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  ASSERT_EQ(m_device->SetStreamSource(0, buffer, 0, sizeof(SGlColouredVertex)), D3D_OK);
  ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  ExpectGlTriangle(Frame());
  m_device->SetStreamSource(0, nullptr, 0, 0);
  buffer->Release();
}

// Unlocks after the first draw reach the GL buffer: DISCARD replaces the
// whole store, NOOVERWRITE and plain locks their range.
TEST_F(D3D9GlTest, IndexedDrawsSeeEachKindOfBufferUpdate) {
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  SetGlPixelTransforms(m_device);
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(sizeof kGlTriangle * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                         D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &vertices, nullptr),
            D3D_OK);
  ASSERT_EQ(m_device->CreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices,
                                        nullptr),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
  const WORD order[6] = {9, 9, 9, 0, 1, 2};
  std::memcpy(data, order, sizeof order);
  ASSERT_EQ(indices->Unlock(), D3D_OK);
  ASSERT_EQ(m_device->SetStreamSource(0, vertices, 0, sizeof(SGlColouredVertex)), D3D_OK);
  ASSERT_EQ(m_device->SetIndices(indices), D3D_OK);
  ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);

  struct SUpdate {
    DWORD flags;
    UINT offset;  // of the locked range, in vertices
    D3DCOLOR colour;
  };
  const SUpdate updates[] = {
      {D3DLOCK_DISCARD, 0, 0xFF0000FFu},
      {D3DLOCK_NOOVERWRITE, 3, 0xFFFF0000u},
      {0, 3, 0xFF00FF00u},
  };
  for (const SUpdate& update : updates) {
    SGlColouredVertex triangle[3];
    std::memcpy(triangle, kGlTriangle, sizeof triangle);
    for (SGlColouredVertex& vertex : triangle) vertex.diffuse = update.colour;
    ASSERT_EQ(vertices->Lock(update.offset * sizeof(SGlColouredVertex), sizeof triangle, &data, update.flags), D3D_OK);
    std::memcpy(data, triangle, sizeof triangle);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    // Index 3 onwards, with the base vertex at the updated triangle.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(update.offset), 0, 3, 3, 1), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(PixelAt(15, 10), update.colour & 0xFFFFFFu) << "flags " << update.flags;
    EXPECT_EQ(PixelAt(20, 15), 0u) << "flags " << update.flags;
  }
  m_device->SetStreamSource(0, nullptr, 0, 0);
  m_device->SetIndices(nullptr);
  vertices->Release();
  indices->Release();
}

// A buffer whose bytes are kept in memory uploads only the range of a lock:
// a discard lock of a dynamic one writes its range into a fresh store, one
// of a buffer that is not dynamic keeps the bytes outside the range.
TEST_F(D3D9GlTest, KeptBufferLocksUploadTheirRangeAndOnlyDynamicOnesDiscard) {
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  SetGlPixelTransforms(m_device);
  ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
  struct SCase {
    D3DPOOL pool;
    DWORD usage;
    bool keepsOutside;
  };
  const SCase cases[] = {
      {D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY, true},
      {D3DPOOL_SYSTEMMEM, 0, true},
      {D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC, false},
  };
  auto drawn = [&](IDirect3DVertexBuffer9* buffer, UINT first) {
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->SetStreamSource(0, buffer, 0, sizeof(SGlColouredVertex)), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, first, 1), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    return PixelAt(15, 10);
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pool " << c.pool << " usage " << c.usage);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof kGlTriangle * 2, c.usage, D3DFVF_XYZ | D3DFVF_DIFFUSE, c.pool, &buffer,
                                           nullptr),
              D3D_OK);
    SGlColouredVertex both[6];
    std::memcpy(both, kGlTriangle, sizeof kGlTriangle);
    std::memcpy(both + 3, kGlTriangle, sizeof kGlTriangle);
    for (int i = 0; i < 6; ++i) both[i].diffuse = i < 3 ? 0xFFFF0000u : 0xFF00FF00u;
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, both, sizeof both);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(drawn(buffer, 0), 0xFF0000u);
    EXPECT_EQ(drawn(buffer, 3), 0x00FF00u);
    // The second triangle turns blue through a discard lock of its range.
    ASSERT_EQ(buffer->Lock(sizeof kGlTriangle, sizeof kGlTriangle, &data, D3DLOCK_DISCARD), D3D_OK);
    for (int i = 3; i < 6; ++i) both[i].diffuse = 0xFF0000FFu;
    std::memcpy(data, both + 3, sizeof kGlTriangle);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(drawn(buffer, 3), 0x0000FFu);
    if (c.keepsOutside) EXPECT_EQ(drawn(buffer, 0), 0xFF0000u);
    m_device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
  }
}

// Direct3D's clockwise is on the screen, y down. The 3-D preset culls
// clockwise triangles, the 2-D preset culls nothing.
TEST_F(D3D9GlTest, CullingFollowsDirect3DWinding) {
  struct SCase {
    bool clockwise;
    DWORD cull;
    bool drawn;
  };
  const SCase cases[] = {
      {true, D3DCULL_CW, false}, {true, D3DCULL_CCW, true},   {true, D3DCULL_NONE, true},
      {false, D3DCULL_CW, true}, {false, D3DCULL_CCW, false}, {false, D3DCULL_NONE, true},
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
    // Right along the top, then down to the left: clockwise on the screen.
    SRhwVertex triangle[3] = {
        {2.0f, 2.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 0},
        {30.0f, 2.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 0},
        {2.0f, 30.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 0},
    };
    if (!c.clockwise) std::swap(triangle[1], triangle[2]);
    ASSERT_EQ(m_device->SetFVF(kRhwFvf), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(SRhwVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(PixelAt(6, 6), c.drawn ? 0xFFFFFFu : 0u)
        << (c.clockwise ? "clockwise" : "counter-clockwise") << ", cull mode " << c.cull;
  }
}

}  // namespace

namespace {

using vorna_gl_test::D3D9GlTest;

// A full-target quad in clip space drawn with the viewport on the right
// half lands only there.
TEST_F(D3D9GlTest, TransformedDrawsFillOnlyTheViewport) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  const D3DVIEWPORT9 viewport{32, 8, 32, 16, 0.0f, 1.0f};
  ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
  const SGlColouredVertex quad[4] = {
      {-1.0f, 1.0f, 0.5f, 0xFFFFFFFFu},
      {1.0f, 1.0f, 0.5f, 0xFFFFFFFFu},
      {-1.0f, -1.0f, 0.5f, 0xFFFFFFFFu},
      {1.0f, -1.0f, 0.5f, 0xFFFFFFFFu},
  };
  ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SGlColouredVertex)), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  UINT white = 0;
  for (DWORD value : pixels) white += (value & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
  EXPECT_EQ(white, 32u * 16u);
  EXPECT_EQ(pixels[8 * 64 + 32] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(pixels[23 * 64 + 63] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(pixels[7 * 64 + 40] & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixels[16 * 64 + 31] & 0xFFFFFFu, 0u);
}

// A pretransformed vertex with two coordinate sets (FVF XYZRHW, DIFFUSE,
// TEX2).
struct SGlTwoSetVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u0, v0, u1, v1;
};

// A 4 x 1 strip drawn over 4 pixels: the stage reads the coordinate set
// its index names, and the texture transform moves it (a translation of
// u by a quarter in the third row, as two-component coordinates take it).
TEST_F(D3D9GlTest, CoordinateIndexAndTextureTransformChooseTheTexels) {
  const DWORD strip[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memcpy(locked.pBits, strip, sizeof strip);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Set 0 runs backwards, set 1 forwards.
  const SGlTwoSetVertex quad[4] = {
      {-0.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.5f, 0.0f, 0.5f},
      {3.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.5f, 1.0f, 0.5f},
      {-0.5f, 0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.5f, 0.0f, 0.5f},
      {3.5f, 0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.5f, 1.0f, 0.5f},
  };
  D3DMATRIX shift{};
  shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
  shift._31 = 0.25f;
  ASSERT_EQ(m_device->SetTransform(D3DTS_TEXTURE0, &shift), D3D_OK);
  struct SCase {
    DWORD index;
    DWORD transform;
    UINT first;  // texel of pixel 0; the next pixels step by direction
    int direction;
  };
  const SCase cases[] = {
      {0, D3DTTFF_DISABLE, 3, -1},
      {1, D3DTTFF_DISABLE, 0, 1},
      {1, D3DTTFF_COUNT2, 1, 1},
  };
  for (const SCase& c : cases) {
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.index);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.transform);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SGlTwoSetVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    const std::vector<DWORD> pixels = Frame();
    ASSERT_EQ(pixels.size(), 64u * 32u);
    for (int x = 0; x < 4; ++x) {
      const int texel = (static_cast<int>(c.first) + c.direction * x + 4) % 4;
      EXPECT_EQ(pixels[static_cast<size_t>(x)] & 0xFFFFFFu, strip[texel] & 0xFFFFFFu)
          << "index " << c.index << ", transform " << c.transform << ", pixel " << x;
    }
  }
  m_device->SetTexture(0, nullptr);
  texture->Release();
}

}  // namespace

namespace {

using vorna_gl_test::D3D9GlTest;

// Lighting of the formats without normals: every light's diffuse and
// specular terms are 0, so a lit vertex shows the ambient light times the
// ambient material plus the emissive material, with the diffuse
// material's alpha. Materials come from the vertex colour or are 0.
TEST_F(D3D9GlTest, LightingWithoutNormalsLeavesAmbientAndEmissive) {
  const D3DMATRIX identity = GlTestTranslation(0.0f, 0.0f, 0.0f);
  const D3DMATRIX projection = GlTestPixelProjection();
  ASSERT_EQ(m_device->SetTransform(D3DTS_WORLD, &identity), D3D_OK);
  ASSERT_EQ(m_device->SetTransform(D3DTS_VIEW, &identity), D3D_OK);
  ASSERT_EQ(m_device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORVERTEX, TRUE), D3D_OK);

  D3DLIGHT9 directional{};
  directional.Type = D3DLIGHT_DIRECTIONAL;
  directional.Ambient = {0.25f, 0.25f, 0.25f, 1.0f};
  directional.Direction = {0.0f, 0.0f, 1.0f};
  ASSERT_EQ(m_device->SetLight(0, &directional), D3D_OK);

  struct SLightCase {
    DWORD ambientColour;  // D3DRS_AMBIENT
    DWORD ambientSource, emissiveSource;
    bool directionalOn;
    float pointRange;  // 0: the point light is off
    float scale;       // of the vertex colour
  };
  const SLightCase cases[] = {
      {0, D3DMCS_MATERIAL, D3DMCS_MATERIAL, false, 0.0f, 0.0f},
      {0xFF808080u, D3DMCS_MATERIAL, D3DMCS_MATERIAL, true, 0.0f, 0.0f},
      {0xFF808080u, D3DMCS_COLOR1, D3DMCS_MATERIAL, false, 0.0f, 128.0f / 255.0f},
      {0xFF808080u, D3DMCS_COLOR1, D3DMCS_MATERIAL, true, 0.0f, 128.0f / 255.0f + 0.25f},
      {0, D3DMCS_MATERIAL, D3DMCS_COLOR1, true, 0.0f, 1.0f},
      // The point light 2 in front of the quad's centre, so each corner is
      // at the square root of 6: attenuation 1 / (d * d / 3) is a half;
      // with a range of 2 the corners are out of reach.
      {0, D3DMCS_COLOR1, D3DMCS_MATERIAL, false, 100.0f, 0.5f},
      {0, D3DMCS_COLOR1, D3DMCS_MATERIAL, false, 2.0f, 0.0f},
  };
  const D3DCOLOR colour = 0xFFC08040u;
  for (UINT i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const SLightCase& c = cases[i];
    ASSERT_EQ(m_device->SetRenderState(D3DRS_AMBIENT, c.ambientColour), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSource), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, c.emissiveSource), D3D_OK);
    ASSERT_EQ(m_device->LightEnable(0, c.directionalOn), D3D_OK);
    const float x = 4.0f * i;
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    point.Position = {x + 0.5f, 0.5f, -1.5f};
    point.Range = c.pointRange;
    point.Attenuation2 = 1.0f / 3.0f;
    ASSERT_EQ(m_device->SetLight(1, &point), D3D_OK);
    ASSERT_EQ(m_device->LightEnable(1, c.pointRange > 0.0f), D3D_OK);
    const SGlColouredVertex quad[4] = {
        {x - 0.5f, -0.5f, 0.5f, colour},
        {x + 1.5f, -0.5f, 0.5f, colour},
        {x - 0.5f, 1.5f, 0.5f, colour},
        {x + 1.5f, 1.5f, 0.5f, colour},
    };
    ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SGlColouredVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
  }
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  for (UINT i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const DWORD actual = pixels[4 * i] & 0xFFFFFFu;
    for (int shift = 0; shift < 24; shift += 8) {
      const float channel = static_cast<float>((colour >> shift) & 0xFF) * cases[i].scale;
      const int expected = static_cast<int>(std::lround(std::min(channel, 255.0f)));
      EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), expected, 2) << "case " << i << ", shift " << shift;
    }
  }
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
}

}  // namespace

namespace {

using vorna_gl_test::D3D9GlTest;

// Indexed draws that follow on from each other draw as one where nothing
// lies between them; whatever lies between (a state, a rewrite of the
// vertices) keeps each draw to what it was given.
TEST_F(D3D9GlTest, FollowingIndexedDrawsDrawWhatEachWasGiven) {
  enum class EBetween { Nothing, ColourWriteOff, VerticesRewritten, IndicesNotFollowing };
  struct SCase {
    EBetween between;
    DWORD left, right;  // the colours expected at the two quads
  };
  const SCase cases[] = {
      {EBetween::Nothing, 0xFF0000u, 0x00FF00u},
      {EBetween::ColourWriteOff, 0xFF0000u, 0u},
      {EBetween::VerticesRewritten, 0xFF0000u, 0x00FF00u},
      {EBetween::IndicesNotFollowing, 0xFF0000u, 0u},
  };
  ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  for (const SCase& c : cases) {
    const auto label = static_cast<int>(c.between);
    // Quad 0 (red) over the pixels 0-15 across, quad 1 (green) over 32-47;
    // a fresh buffer each time, so that its GL copy is made by the draws.
    SRhwVertex quads[8];
    for (int q = 0; q < 2; ++q) {
      const float left = q == 0 ? 0.0f : 32.0f;
      const D3DCOLOR colour = q == 0 ? 0xFFFF0000u : 0xFF00FF00u;
      for (int k = 0; k < 4; ++k) {
        quads[q * 4 + k] = {left + ((k & 1) ? 16.0f : 0.0f) - 0.5f, ((k & 2) ? 16.0f : 0.0f) - 0.5f, 0.5f, 1.0f,
                            colour, 0, 0.0f, 0.0f};
      }
    }
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof quads, D3DUSAGE_WRITEONLY, kRhwFvf, D3DPOOL_MANAGED, &vertices,
                                           nullptr),
              D3D_OK);
    ASSERT_EQ(m_device->CreateIndexBuffer(18 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &indices, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quads, sizeof quads);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    // Quad 0 at index 0, quad 1 at index 6, quad 0 again at index 12.
    const WORD order[18] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 0, 1, 2, 2, 1, 3};
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, order, sizeof order);
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->SetFVF(kRhwFvf), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, vertices, 0, sizeof(SRhwVertex)), D3D_OK);
    ASSERT_EQ(m_device->SetIndices(indices), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 2), D3D_OK);
    UINT second = 6;
    switch (c.between) {
      case EBetween::Nothing:
        break;
      case EBetween::ColourWriteOff:
        ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0), D3D_OK);
        break;
      case EBetween::VerticesRewritten: {
        // The first draw keeps the red it was given.
        SRhwVertex blue[4];
        std::memcpy(blue, quads, sizeof blue);
        for (SRhwVertex& vertex : blue) vertex.diffuse = 0xFF0000FFu;
        ASSERT_EQ(vertices->Lock(0, sizeof blue, &data, 0), D3D_OK);
        std::memcpy(data, blue, sizeof blue);
        ASSERT_EQ(vertices->Unlock(), D3D_OK);
        break;
      }
      case EBetween::IndicesNotFollowing:
        second = 12;
        break;
    }
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, second, 2), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF), D3D_OK);
    EXPECT_EQ(PixelAt(8, 8), c.left) << "case " << label;
    EXPECT_EQ(PixelAt(40, 8), c.right) << "case " << label;
    m_device->SetStreamSource(0, nullptr, 0, 0);
    m_device->SetIndices(nullptr);
    vertices->Release();
    indices->Release();
  }
}

}  // namespace
