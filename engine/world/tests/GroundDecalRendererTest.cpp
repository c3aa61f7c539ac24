// The ground quad and the ground decals on the recording backend: buffers
// and device resets, the queue and its flush, the projected decal's texture
// matrix and cell box, water and lit colours, the ring, and sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/TerrainRenderer.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"

namespace {

constexpr float kPi = 3.14159265f;

// Projected decals and sectors are drawn with DrawIndexedPrimitive, the flat quad with
// DrawPrimitive, so this list leaves flat quads out.
std::vector<SXxxD3DDraw> IndexedDraws() {
  std::vector<SXxxD3DDraw> out;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
    if (draw.method == "DrawIndexedPrimitive") out.push_back(draw);
  }
  return out;
}

// (u, v, 1) times the texture matrix.
void Apply(const D3DMATRIX& m, float s, float t, float* u, float* v) {
  *u = s * m._11 + t * m._21 + m._31;
  *v = s * m._12 + t * m._22 + m._32;
}

// Gives each test a decal drawer on the recording device and a map whose ground is a ramp along x,
// so that an expected height can be computed from a vertex's x alone. Tests draw, then read the
// vertices back out of the drawer's ring buffer.
class GroundDecalRendererTest : public W3DeviceFixture {
 protected:
  // The drawer, the texture and the map go before the base class takes the device down, because
  // the first two hold device objects. The checks allow for tests that never called Make or have
  // already ended the scene.
  void TearDown() override {
    if (m_bScene) m_pDevice->GetD3DDevice()->EndScene();
    m_pDecals.reset();
    if (m_pTexture != nullptr) m_pTexture->Release();
    m_pMap.reset();
    W3DeviceFixture::TearDown();
  }
  // A failed ASSERT in here leaves only Make, not the calling test, which then goes on with
  // whatever was set up so far.
  void Make(LONG width = 8, LONG height = 8) {
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    ASSERT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    m_pMap = std::make_unique<CMap>(width, height, nullptr);
    // Vertices number one more than cells on each axis, hence <= : an 8 x 8 map has 9 x 9 of them.
    // The height is 1 at x = 0 and 2 at x = 4, the same on every row.
    for (LONG y = 0; y <= height; ++y) {
      for (LONG x = 0; x <= width; ++x) m_pMap->GetVertex(x, y)->fHeight = 1.0f + 0.25f * static_cast<float>(x);
    }
    ASSERT_EQ(m_pDevice->CreateTexture(&m_pTexture, 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    m_bScene = true;
    // The visible rectangle names the last cell, not the one past it: 0..7 for a width of 8.
    m_pDecals->BeginFrame(m_pMap.get(), {0.0f, 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1)});
    // Drops the calls made while setting up, so that a test finds only the calls of its own draws.
    XxxD3DNullClearCalls();
  }
  // Copies count vertices out of the ring, starting at vertex first. What it reads is what the
  // last write left there, so call it before a later frame's decals overwrite the range.
  std::vector<SDecalVertex> Ring(DWORD first, DWORD count) {
    void* data = nullptr;
    EXPECT_EQ(m_pDecals->GetRing()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<SDecalVertex> out(count);
    std::memcpy(out.data(), static_cast<const SDecalVertex*>(data) + first, count * sizeof(SDecalVertex));
    m_pDecals->GetRing()->Unlock();
    return out;
  }
  // The vertices of the last indexed draw.
  std::vector<SDecalVertex> LastDrawn() {
    // Each draw's indices start at 0 and baseVertexIndex moves them to the draw's place in the
    // ring, so that value is also its first vertex. A decal split over several draws shows only
    // its last part here.
    const std::vector<SXxxD3DDraw> draws = IndexedDraws();
    if (draws.empty()) return {};
    return Ring(static_cast<DWORD>(draws.back().baseVertexIndex), draws.back().numVertices);
  }
  // Turns the last draw back into map cells. Every cell has four vertices of its own, and world z
  // is the negated row, so the cell is at the smallest x and the largest z: corners with x 2..3
  // and z -3..-4 give cell (2, 3).
  std::set<std::pair<LONG, LONG>> DrawnCells() {
    std::set<std::pair<LONG, LONG>> cells;
    const std::vector<SDecalVertex> v = LastDrawn();
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
      float x = v[i].x, z = v[i].z;
      for (int k = 1; k < 4; ++k) {
        x = std::min(x, v[i + k].x);
        z = std::max(z, v[i + k].z);
      }
      cells.insert({static_cast<LONG>(x), static_cast<LONG>(-z)});
    }
    return cells;
  }
  // Draws at height 0, which matters only to tests with building bases, since a decal too far
  // above a base ignores it.
  DWORD Decal(float x, float z, float w, float d, int kind, float angle = 0.0f, D3DCOLOR colour = 0x80FF0000u) {
    return m_pDecals->DrawDecal(x, 0.0f, z, w, d, kind, colour, angle, nullptr);
  }

  std::unique_ptr<CGroundDecalRenderer> m_pDecals;
  std::unique_ptr<CMap> m_pMap;
  CW3Texture* m_pTexture = nullptr;
  // True between BeginScene and EndScene. A test that ends the scene itself must clear it, or
  // TearDown ends the scene a second time.
  bool m_bScene = false;
};

}  // namespace

TEST_F(GroundDecalRendererTest, TheGroundQuadIsA96ByteWriteOnlyBufferMadeAgainOnReset) {
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  XxxD3DNullClearCalls();
  auto quad = std::make_unique<CGroundQuadResource>();
  ASSERT_EQ(quad->Init(m_pDevice), XXX_OK);
  const std::vector<SXxxD3DCall> creates = XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexBuffer");
  ASSERT_EQ(creates.size(), 1u);
  // Four vertices of 24 bytes: three floats of position, a DWORD colour and two floats of texture
  // coordinates.
  EXPECT_EQ(creates[0].args[0], 96u);
  EXPECT_EQ(creates[0].args[1], D3DUSAGE_WRITEONLY);
  EXPECT_EQ(creates[0].args[2], kGroundQuadFvf);
  EXPECT_EQ(creates[0].args[3], static_cast<DWORD>(D3DPOOL_DEFAULT));
  // Fetches the buffer anew on each call, because a reset replaces it and a kept pointer would be
  // stale.
  const auto contents = [&] {
    void* data = nullptr;
    EXPECT_EQ(quad->GetQuadBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<SGroundQuadVertex> v(4);
    std::memcpy(v.data(), data, 96);
    quad->GetQuadBuffer()->Unlock();
    return v;
  };
  // A strip over the square from -1 to 1. The texture's u runs against x (x = 1 has u = 0), while
  // v follows z.
  const SGroundQuadVertex expected[4] = {{1, 0, 1, 0xFFFFFFFFu, 0, 1},
                                         {1, 0, -1, 0xFFFFFFFFu, 0, 0},
                                         {-1, 0, 1, 0xFFFFFFFFu, 1, 1},
                                         {-1, 0, -1, 0xFFFFFFFFu, 1, 0}};
  EXPECT_EQ(std::memcmp(contents().data(), expected, 96), 0);
  const DWORD before = XxxD3DNullObjectId(quad->GetQuadBuffer());
  ASSERT_EQ(m_pDevice->Reset(&m_Settings), XXX_OK);
  // Direct3D 9 refuses a reset while default-pool buffers exist, so the resource has to let go of
  // its buffer and make another. The larger object id shows that this one is new, and the contents
  // must have been written again.
  EXPECT_GT(XxxD3DNullObjectId(quad->GetQuadBuffer()), before);
  EXPECT_EQ(std::memcmp(contents().data(), expected, 96), 0);
  quad.reset();
  EXPECT_TRUE(XxxD3DNullReports().empty());
}

TEST_F(GroundDecalRendererTest, TheDecalDrawerMakesItsQuadRingAndIndicesAndRemakesThemOnReset) {
  Make();
  EXPECT_NE(m_pDecals->GetQuadBuffer(), nullptr);
  void* data = nullptr;
  ASSERT_EQ(m_pDecals->GetIndexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const WORD* index = static_cast<const WORD*>(data);
  // Quad n uses the vertices 4n + {0, 1, 2, 2, 3, 0}, two triangles sharing an edge. The last quad
  // is checked too, as its vertex numbers still have to fit in a WORD.
  const WORD second[6] = {4, 5, 6, 6, 7, 4};
  EXPECT_EQ(std::memcmp(index + 6, second, sizeof(second)), 0);
  EXPECT_EQ(index[6 * (kDecalRingQuads - 1)], static_cast<WORD>(4 * (kDecalRingQuads - 1)));
  m_pDecals->GetIndexBuffer()->Unlock();
  // The scene is closed before the reset, and the flag cleared to match.
  m_pDevice->GetD3DDevice()->EndScene();
  m_bScene = false;
  const DWORD ring = XxxD3DNullObjectId(m_pDecals->GetRing());
  ASSERT_EQ(m_pDevice->Reset(&m_Settings), XXX_OK);
  EXPECT_GT(XxxD3DNullObjectId(m_pDecals->GetRing()), ring);
  EXPECT_NE(m_pDecals->GetQuadBuffer(), nullptr);
  EXPECT_NE(m_pDecals->GetIndexBuffer(), nullptr);
}

TEST_F(GroundDecalRendererTest, DeferredDecalsAreQueuedWithTheirKeyAndTextureButFlatQuadsDrawAtOnce) {
  Make();
  m_pDevice->SetTexture(0, m_pTexture, 0);
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ONE);
  m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  m_pDecals->SetDeferring(true);
  m_pDecals->SetPass(2);
  m_pDecals->SetBasesOnly(true);
  ASSERT_EQ(Decal(2, 2, 1, 1, 1), XXX_OK);
  m_pDecals->SetBasesOnly(false);
  ASSERT_EQ(Decal(3, 3, 1, 1, 2), XXX_OK);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  ASSERT_EQ(Decal(3, 3, 1, 1, 3), XXX_OK);
  EXPECT_EQ(XxxD3DNullDraws().size(), 1u);  // the flat quad
  const std::vector<SQueuedDecal>& q = m_pDecals->GetQueue();
  ASSERT_EQ(q.size(), 2u);
  // The key packs the kind into bits 0-1, the pass into bits 2-3, then the destination blend,
  // source blend and blend operation from bits 4, 8 and 12, with bases-only at 0x10000. Here blend
  // is 0x20 | 0x500 | 0x1000 = 0x1520, so the first key is 1 | 8 | 0x1520 | 0x10000 = 0x11529 and
  // the second 0x152A.
  const DWORD blend = D3DBLEND_ONE << 4 | D3DBLEND_SRCALPHA << 8 | D3DBLENDOP_ADD << 12;
  EXPECT_EQ(q[0].key, 1u | 2u << 2 | blend | 0x10000u);
  EXPECT_EQ(q[1].key, 2u | 2u << 2 | blend);
  EXPECT_EQ(q[0].texture, m_pTexture->GetD3DTexture(0));
  EXPECT_EQ(q[0].map, m_pMap.get());
  EXPECT_EQ(q[1].x, 3.0f);
}

TEST_F(GroundDecalRendererTest, FlushDrawsTheMatchingEntriesInOrderAndRestoresTheBlendStatesAndMap) {
  Make();
  CW3Texture* second = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture(&second, 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
  m_pDecals->SetDeferring(true);
  struct SEntry {
    int pass, kind;
    CW3Texture* texture;
    D3DBLEND src;
  };
  // Entries 0 and 3 agree in pass and kind but differ in texture and blend; entry 1 differs in
  // pass and entry 2 in kind. This lets each case below be recognised by the textures it draws.
  const SEntry entries[] = {{0, 0, m_pTexture, D3DBLEND_SRCALPHA},
                            {1, 0, second, D3DBLEND_ONE},
                            {0, 1, second, D3DBLEND_ZERO},
                            {0, 0, second, D3DBLEND_INVSRCALPHA}};
  for (const SEntry& e : entries) {
    m_pDecals->SetPass(e.pass);
    m_pDevice->SetTexture(0, e.texture, 0);
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, e.src);
    ASSERT_EQ(Decal(2, 2, 1, 1, e.kind), XXX_OK);
  }
  // No entry uses this blend, so finding it after the flush proves that it was restored and not
  // just left over. The other map serves the same purpose, as the entries carry the map they were
  // queued with.
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
  CMap other(4, 4, nullptr);
  m_pDecals->SetMap(&other);
  m_pDecals->SetDeferring(false);
  // The entries were queued without the bases-only flag: they draw off the
  // bases although the flag is on at the flush, and it is on again after.
  m_pDecals->SetBasesOnly(true);

  struct SCase {
    int kind, pass;
    bool all;
    std::vector<int> drawn;
  };
  // Both kind and pass must match, and the queue's order is kept. With all set, both are ignored
  // and the four entries are drawn.
  const SCase cases[] = {{0, 0, false, {0, 3}}, {0, 1, false, {1}}, {1, 0, false, {2}}, {2, 0, false, {}},
                         {0, 0, true, {0, 1, 2, 3}}};
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    m_pDecals->FlushQueue(c.kind, c.pass, c.all);
    const std::vector<SXxxD3DDraw> draws = IndexedDraws();
    ASSERT_EQ(draws.size(), c.drawn.size()) << c.kind << " " << c.pass;
    for (std::size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i].textures[0], XxxD3DNullObjectId(entries[c.drawn[i]].texture->GetD3DTexture(0)));
    }
    // The first drawn entry's blend reached the device; the states after
    // the flush are the ones before it.
    DWORD src = 0;
    m_pDevice->GetRenderStateCached(D3DRS_SRCBLEND, &src);
    EXPECT_EQ(src, static_cast<DWORD>(D3DBLEND_DESTCOLOR));
    EXPECT_EQ(m_pDecals->GetMap(), &other);
    EXPECT_TRUE(m_pDecals->IsBasesOnly());
    // Flushing leaves the queue as it is, which is why the cases can share one set of entries.
    EXPECT_EQ(m_pDecals->GetQueue().size(), 4u);
  }
  second->Release();
}

// TextureMatrix is static and needs no device, so this test doesn't call Make.
TEST_F(GroundDecalRendererTest, TheTextureMatrixMapsTheRotatedCornersOntoTheTextureRectangle) {
  struct SCase {
    float angle;
    float rect[4];
  };
  const SCase cases[] = {{0.0f, {0, 0, 1, 1}}, {30.0f, {0, 0, 1, 1}}, {90.0f, {0, 0, 1, 1}},
                         {30.0f, {0.25f, 0.5f, 0.5f, 0.75f}}, {-45.0f, {0.5f, 0.0f, 1.0f, 0.5f}}};
  const float x = 5.0f, z = 3.0f, w = 4.0f, d = 2.0f;
  for (const SCase& c : cases) {
    const D3DMATRIX m = CGroundDecalRenderer::TextureMatrix(x, z, w, d, c.angle, c.rect);
    const float a = c.angle * kPi / 180.0f;
    // The signs pick a corner, and the texture is mirrored along both axes: the negative end gets
    // the rectangle's far edge. At angle 0 the corner at x = 5 - 2 = 3 must give u = rect[2], the
    // one at x = 7 u = rect[0], which is the same layout as the flat quad's.
    for (float sa : {-1.0f, 1.0f}) {
      for (float sb : {-1.0f, 1.0f}) {
        // The corner (sa w/2, sb d/2) of the decal's own frame, turned by
        // the angle, in world x and z (z runs against the map's rows).
        const float la = sa * w / 2.0f, lb = sb * d / 2.0f;
        const float s = x + la * std::cos(a) - lb * std::sin(a);
        const float t = -(z + la * std::sin(a) + lb * std::cos(a));
        float u = 0, v = 0;
        Apply(m, s, t, &u, &v);
        EXPECT_NEAR(u, sa < 0 ? c.rect[2] : c.rect[0], 1e-5f) << c.angle << " " << sa << " " << sb;
        EXPECT_NEAR(v, sb < 0 ? c.rect[3] : c.rect[1], 1e-5f) << c.angle << " " << sa << " " << sb;
      }
    }
  }
}

TEST_F(GroundDecalRendererTest, AProjectedDecalCoversTheCellsOfItsRotatedBox) {
  Make(12, 12);
  // Both ends of the cell ranges are included. At 30 degrees the half extents are 2 cos 30 + sin
  // 30 = 2.232 along x and 2 sin 30 + cos 30 = 1.866 along the rows. So x spans 3.768..8.232,
  // which rounds to cells 3..9, and the rows span 4.134..7.866, which rounds to 4..8.
  struct SCase {
    float angle;
    LONG x0, y0, x1, y1;
  };
  // A 4 x 2 decal at (6, 6): along x at 0 degrees, along the rows at 90;
  // the box runs from round(min - 0.4995) to round(max + 0.4995).
  const SCase cases[] = {{0.0f, 4, 5, 8, 7}, {90.0f, 5, 4, 7, 8}, {-90.0f, 5, 4, 7, 8}, {30.0f, 3, 4, 9, 8}};
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    ASSERT_EQ(Decal(6.0f, 6.0f, 4.0f, 2.0f, 0, c.angle), XXX_OK);
    std::set<std::pair<LONG, LONG>> expected;
    for (LONG y = c.y0; y <= c.y1; ++y) {
      for (LONG x = c.x0; x <= c.x1; ++x) expected.insert({x, y});
    }
    EXPECT_EQ(DrawnCells(), expected) << c.angle;
    const std::vector<SXxxD3DDraw> draws = IndexedDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].fvf, kDecalFvf);
    EXPECT_EQ(draws[0].vertexShader, 0u);
  }
  // The states of the draw and those after it.
  D3DMATRIX projection{};
  // Decals are drawn through a biased projection and a texture transform. Both must be undone
  // afterwards, or whatever is drawn next would get the wrong depth and warped texture
  // coordinates.
  m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection);
  EXPECT_NE(std::memcmp(&projection, &m_pDecals->GetBiasedProjection(), sizeof(projection)), 0);
  EXPECT_EQ(m_pDevice->GetStateFrame().stageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS],
            static_cast<DWORD>(D3DTTFF_DISABLE));
  DWORD cull = 0;
  m_pDevice->GetRenderStateCached(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CW));
}

// The sign of a size is dropped before the rotation, so the vertices match byte for byte even at
// 30 degrees. A decal with nothing to draw still counts as success.
TEST_F(GroundDecalRendererTest, NegativeSizesDrawAsPositiveAndZeroOrNonFiniteSizesDrawNothing) {
  Make();
  ASSERT_EQ(Decal(4, 4, 3, 2, 0, 30.0f), XXX_OK);
  const std::vector<SDecalVertex> positive = LastDrawn();
  ASSERT_FALSE(positive.empty());
  XxxD3DNullClearCalls();
  ASSERT_EQ(Decal(4, 4, -3, -2, 0, 30.0f), XXX_OK);
  const std::vector<SDecalVertex> negative = LastDrawn();
  ASSERT_EQ(negative.size(), positive.size());
  EXPECT_EQ(std::memcmp(negative.data(), positive.data(), positive.size() * sizeof(SDecalVertex)), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each row holds x, z, width and depth. Such values have to be sorted out before the box is
  // computed, since C++ gives no defined result for turning NaN or infinity into a cell number.
  const float none[][4] = {{4, 4, 0, 2}, {4, 4, 3, 0}, {nan, 4, 3, 2}, {4, 4, inf, 2}, {4, 4, 3, nan}, {4, inf, 3, 2}};
  for (int kind : {0, 3}) {
    for (const auto& c : none) {
      XxxD3DNullClearCalls();
      EXPECT_EQ(Decal(c[0], c[1], c[2], c[3], kind), XXX_OK);
      EXPECT_TRUE(XxxD3DNullDraws().empty()) << kind << " " << c[0] << " " << c[2];
    }
    for (const float angle : {nan, inf, -inf}) {
      XxxD3DNullClearCalls();
      EXPECT_EQ(Decal(4, 4, 3, 2, kind, angle), XXX_OK);
      EXPECT_TRUE(XxxD3DNullDraws().empty()) << kind << " " << angle;
    }
  }
}

TEST_F(GroundDecalRendererTest, TheBoxIsClampedToTheMapAndTheVisibleRectangle) {
  Make();
  m_pDecals->SetVisibleRect({2, 2, 5, 5});
  // The decal's own box is cells 1..3 on both axes; the visible rectangle, whose ends are
  // included, leaves 2..3.
  ASSERT_EQ(Decal(2.0f, 2.0f, 2.0f, 2.0f, 0), XXX_OK);
  EXPECT_EQ(DrawnCells(), (std::set<std::pair<LONG, LONG>>{{2, 2}, {2, 3}, {3, 2}, {3, 3}}));
  XxxD3DNullClearCalls();
  // A huge decal covers the visible rectangle only.
  ASSERT_EQ(Decal(4.0f, 4.0f, 1e30f, 1e30f, 0, 10.0f), XXX_OK);
  // The 4 x 4 cells of the rectangle 2..5. A value such as 1e30 doesn't fit in a LONG, so the
  // clamping must come before the conversion to cells.
  EXPECT_EQ(DrawnCells().size(), 16u);
  XxxD3DNullClearCalls();
  ASSERT_EQ(Decal(7.5f, 7.5f, 1.0f, 1.0f, 0), XXX_OK);  // outside the rectangle
  ASSERT_EQ(Decal(-40.0f, 3.0f, 2.0f, 2.0f, 0), XXX_OK);  // off the map
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(GroundDecalRendererTest, WaterDecalsLieOnWaterAndGroundDecalsNeverDipBelowIt) {
  Make();
  SMapCellRecord* wet = m_pMap->GetCell(3, 3);
  wet->ucFlags |= kTerrainCellWater;
  wet->fValue = 5.0f;
  m_pMap->GetCell(4, 3)->ucFlags |= kTerrainCellSkipB;
  // The box of a 2 x 0.5 decal at (3.5, 3.5): cells 2..5 by 3..4.
  std::set<std::pair<LONG, LONG>> dry;
  // Seven of the box's eight cells: the set keeps the water cell (3, 3), because ground decals are
  // drawn there too.
  for (LONG y = 3; y <= 4; ++y) {
    for (LONG x = 2; x <= 5; ++x) {
      if (!(x == 4 && y == 3)) dry.insert({x, y});  // 0x40 is skipped
    }
  }
  // Kind 2 is drawn on water cells only, kind 1 on the ground but no lower than the water, and
  // kind 0 on the ground whatever the water does.
  struct SCase {
    int kind;
    std::set<std::pair<LONG, LONG>> cells;
  };
  const SCase cases[] = {{2, {{3, 3}}}, {1, dry}, {0, dry}};
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    ASSERT_EQ(Decal(3.5f, 3.5f, 2.0f, 0.5f, c.kind), XXX_OK);
    EXPECT_EQ(DrawnCells(), c.cells) << c.kind;
    const std::vector<SDecalVertex> v = LastDrawn();
    for (std::size_t q = 0; q + 3 < v.size(); q += 4) {
      // Wet or dry is decided for the whole quad, not for a vertex. Neighbouring cells share the
      // position x = 4, z = -4 but have separate vertices, so the wet quad is at 5.1 there while a
      // dry one stays on the ground at 2.0.
      const bool onWet = std::min({v[q].x, v[q + 1].x, v[q + 2].x, v[q + 3].x}) == 3.0f &&
                         std::max({v[q].z, v[q + 1].z, v[q + 2].z, v[q + 3].z}) == -3.0f;
      for (std::size_t k = q; k < q + 4; ++k) {
        const float ground = 1.0f + 0.25f * v[k].x;
        // The water surface for decals is the cell's fValue plus 0.1.
        const float expected = c.kind == 2 ? 5.1f : (c.kind == 1 && onWet) ? std::max(ground, 5.1f) : ground;
        EXPECT_FLOAT_EQ(v[k].y, expected) << c.kind << " " << v[k].x << " " << v[k].z;
      }
    }
  }
}

TEST_F(GroundDecalRendererTest, LitDecalsTakeTheTerrainColoursWithTheDecalsAlpha) {
  Make();
  m_pMap->GetVertex(2, 2)->dwColor = 0x00102030u;
  m_pMap->GetVertex(2, 2)->dwAlpha = 0x40000000u;
  m_pDecals->SetLit(true);
  ASSERT_EQ(Decal(2.5f, 2.5f, 0.5f, 0.5f, 0, 0.0f, 0x80FFFFFFu), XXX_OK);
  // Without this flag the test would pass even if no drawn vertex was the coloured one.
  bool found = false;
  for (const SDecalVertex& v : LastDrawn()) {
    if (v.x == 2.0f && v.z == -2.0f) {
      found = true;
      // The colour takes its RGB from the terrain vertex and its alpha, 0x80, from the decal. The
      // terrain's dwAlpha goes into the specular colour unchanged.
      EXPECT_EQ(v.colour, 0x80102030u);
      EXPECT_EQ(v.specular, 0x40000000u);
    }
  }
  EXPECT_TRUE(found);
  m_pDecals->SetLit(false);
  XxxD3DNullClearCalls();
  ASSERT_EQ(Decal(2.5f, 2.5f, 0.5f, 0.5f, 0, 0.0f, 0x80FFFFFFu), XXX_OK);
  for (const SDecalVertex& v : LastDrawn()) {
    EXPECT_EQ(v.colour, 0x80FFFFFFu);
    EXPECT_EQ(v.specular, 0u);
  }
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0x80FFFFFFu);
}

TEST_F(GroundDecalRendererTest, WithTheBasesOnlyFlagNothingIsDrawnOffTheBases) {
  Make();
  m_pDecals->SetBasesOnly(true);
  ASSERT_EQ(Decal(3, 3, 2, 2, 0), XXX_OK);
  EXPECT_TRUE(IndexedDraws().empty());
}

TEST_F(GroundDecalRendererTest, TheRingRestartsEachFrameAndAppendsBehindTheLastDecal) {
  Make();
  ASSERT_EQ(Decal(2, 2, 1, 1, 0), XXX_OK);
  ASSERT_EQ(Decal(5, 5, 1, 1, 0), XXX_OK);
  // The first lock of a frame discards the buffer and starts at 0. Later ones append behind the
  // vertices already used and promise not to touch them, since the device may still be reading
  // them. The first decal fills 9 cells of 4 vertices, so the second starts at vertex 36.
  std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].args[1], 0u);
  EXPECT_EQ(locks[0].args[3], D3DLOCK_DISCARD);
  EXPECT_EQ(locks[1].args[1], 36 * sizeof(SDecalVertex));  // 3 x 3 cells
  EXPECT_EQ(locks[1].args[3], D3DLOCK_NOOVERWRITE);
  m_pDecals->BeginFrame(m_pMap.get(), {0, 0, 7, 7});
  XxxD3DNullClearCalls();
  ASSERT_EQ(Decal(2, 2, 1, 1, 0), XXX_OK);
  locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].args[1], 0u);
}

TEST_F(GroundDecalRendererTest, ABoxLargerThanTheRingIsDrawnInSeveralLocks) {
  Make(100, 100);
  // All 100 x 100 cells are covered, which makes 10000 quads. Two draws are right only while
  // kDecalRingQuads is below 10000 and at least 5000. The second part starts again at the front of
  // the ring.
  ASSERT_EQ(Decal(50.0f, 50.0f, 300.0f, 300.0f, 0), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitiveCount, 2 * kDecalRingQuads);
  EXPECT_EQ(draws[1].primitiveCount, 2u * (10000u - kDecalRingQuads));
  EXPECT_EQ(draws[1].baseVertexIndex, 0);
}

TEST_F(GroundDecalRendererTest, AFailedLockGivesTheMappedErrorAndDrawsNothing) {
  Make();
  // The device's error reaches the caller in its mapped form, and one failed lock must not spoil
  // the decals that follow.
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, E_FAIL);
  EXPECT_EQ(Decal(3, 3, 2, 2, 0), W3MapD3DError(E_FAIL));
  EXPECT_TRUE(IndexedDraws().empty());
  // The states are back after the failure.
  DWORD lighting = 0;
  m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  ASSERT_EQ(Decal(3, 3, 2, 2, 0), XXX_OK);
  EXPECT_EQ(IndexedDraws().size(), 1u);
}

TEST_F(GroundDecalRendererTest, ALockWithoutAPointerGivesItsCodeAndDrawsNothing) {
  // Positive HRESULTs pass a SUCCEEDED test, so the result alone doesn't prove that there is
  // memory to write to; the pointer has to be checked as well.
  constexpr HRESULT kOtherSuccess = 1;  // a success code that is not D3D_OK
  Make();
  // The lock answers a success code without handing out its bytes.
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, kOtherSuccess);
  EXPECT_EQ(Decal(3, 3, 2, 2, 0), kDecalNoPointer);
  EXPECT_EQ(kDecalNoPointer, 0x80049002u);
  EXPECT_TRUE(IndexedDraws().empty());
  DWORD lighting = 0;
  m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  // Sectors have to handle the missing pointer in the same way as decals.
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, kOtherSuccess);
  EXPECT_EQ(m_pDecals->DrawSector(4.0f, 4.0f, 0.0f, 1.0f, 1.0f, 3.0f, 0x2000FF00u), kDecalNoPointer);
  EXPECT_TRUE(IndexedDraws().empty());
  // The next decal draws again.
  ASSERT_EQ(Decal(3, 3, 2, 2, 0), XXX_OK);
  EXPECT_EQ(IndexedDraws().size(), 1u);
}

TEST_F(GroundDecalRendererTest, LitDecalsAddTheMapsLightColoursToTheTerrainColours) {
  Make();
  for (DWORD i = 0; i < m_pMap->m_dwVertexCount; ++i) {
    // Red is at 0xF0, close to the top, so a light adding more than 0x0F of red has to stop at
    // 0xFF instead of carrying over into the next channel.
    m_pMap->m_pVertices[i].dwColor = 0x00F01010u;
    m_pMap->m_pVertices[i].dwAlpha = 0x40000000u;
  }
  StaticLightControl& lights = GetStaticLightControl(*m_pMap);
  StaticLight light;
  // The light is at height 4 above vertex (3, 3); its z is the negated row.
  light.core.afPos[0] = 3.0f;
  light.core.afPos[1] = 4.0f;
  light.core.afPos[2] = -3.0f;
  light.core.fMinRadius = 3.0f;
  light.core.fMaxRadius = 8.0f;
  light.core.dwDiffuse = 0x00406080u;
  light.core.dwSpecular = 0x00204060u;
  light.ComputeDerived();
  lights.AddLight(light);
  // Works out the light colours for the vertices; the comparisons below read them through
  // GetDiffuse and GetSpecular.
  lights.RelightVertices(0, 0, 8, 8);
  ASSERT_EQ(m_pMap->m_pStaticLights, &lights);
  // If the light missed this vertex, the test would only add zeros and prove nothing.
  ASSERT_NE(lights.GetDiffuse(3, 3), 0u);
  m_pDecals->SetLit(true);
  ASSERT_EQ(Decal(3.5f, 3.5f, 1.0f, 1.0f, 0, 0.0f, 0x80FFFFFFu), XXX_OK);
  const std::vector<SDecalVertex> v = LastDrawn();
  ASSERT_FALSE(v.empty());
  for (const SDecalVertex& p : v) {
    // Leads from the drawn vertex back to its map vertex, whose light colours are then added
    // channel by channel with the terrain's own saturating sum.
    const LONG vx = static_cast<LONG>(p.x), vy = -static_cast<LONG>(p.z);
    const DWORD diffuse = CTerrainRenderer::AddColorSaturated(0x00F01010u, lights.GetDiffuse(vx, vy));
    EXPECT_EQ(p.colour, (diffuse & 0x00FFFFFFu) | 0x80000000u) << vx << " " << vy;
    EXPECT_EQ(p.specular, CTerrainRenderer::AddColorSaturated(0x40000000u, lights.GetSpecular(vx, vy)));
  }
  m_pDecals->SetLit(false);
}

TEST_F(GroundDecalRendererTest, TheFlatQuadIsTheUnitQuadScaledTurnedAndMoved) {
  Make();
  ASSERT_EQ(Decal(3.0f, 4.0f, 2.0f, 6.0f, 3, 90.0f, 0x40FF00FFu), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  EXPECT_EQ(draws[0].stream0, XxxD3DNullObjectId(m_pDecals->GetQuadBuffer()));
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0x40FF00FFu);
  const std::vector<SXxxD3DCall> worlds = XxxD3DNullCallsOf("IDirect3DDevice9::SetTransform");
  bool found = false;
  for (const SXxxD3DCall& call : worlds) {
    if (call.args[0] != D3DTS_WORLD) continue;
    found = true;
    break;
  }
  EXPECT_TRUE(found);
  // The quad buffer is shared and never rewritten; a decal's size, turn and place go into the
  // world matrix. That matrix has to be the identity again afterwards, or later draws would be
  // moved along with the decal.
  D3DMATRIX world{};
  m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(std::memcmp(&world, &identity, sizeof(world)), 0);
}

TEST_F(GroundDecalRendererTest, SectorVerticesInsideTheArcLieOnTheQuarterRing) {
  Make(16, 16);
  struct SCase {
    float direction, aperture;
  };
  const SCase cases[] = {{0.0f, 1.0f}, {1.2f, 0.6f}, {-2.5f, 2.0f}};
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pDecals->DrawSector(8.0f, 8.0f, c.direction, c.aperture, 1.0f, 6.0f, 0x2000FF00u), XXX_OK);
    const std::vector<SDecalVertex> v = LastDrawn();
    ASSERT_FALSE(v.empty());
    int inside = 0;
    for (const SDecalVertex& p : v) {
      // dz counts along the map's rows, and the angle is taken as atan2(dx, dz): direction 0
      // points towards higher rows and positive angles turn towards +x.
      const float dx = p.x - 8.0f, dz = -p.z - 8.0f;
      const float r = std::sqrt(dx * dx + dz * dz);
      // The difference of two angles can leave the range -pi..pi. With direction -2.5, a vertex at
      // angle 3.0 gives 5.5, which wraps to about -0.78 and so lies within half the aperture of
      // 2.0.
      float off = std::atan2(dx, dz) - c.direction;
      while (off > kPi) off -= 2 * kPi;
      while (off < -kPi) off += 2 * kPi;
      // Whole cells are drawn, so the box has vertices outside the arc; the texture is transparent
      // there and their coordinates are not checked.
      if (r < 1.0f || r > 6.0f || std::fabs(off) > c.aperture / 2.0f) continue;
      ++inside;
      // In the texture the ring is a quarter circle around (0.0625, 0.9375) with radii 0.1875 to
      // 0.875. v is turned round so that both du and dv are positive within it.
      const float du = p.u - 0.0625f, dv = 0.9375f - p.v;
      const float rho = std::sqrt(du * du + dv * dv);
      EXPECT_GE(rho, 0.1875f - 1e-4f);
      EXPECT_LE(rho, 0.875f + 1e-4f);
      EXPECT_GE(du, -1e-4f);
      EXPECT_GE(dv, -1e-4f);
      // The edges land on the straight sides.
      if (std::fabs(std::fabs(off) - c.aperture / 2.0f) < 1e-4f) EXPECT_TRUE(std::fabs(du) < 1e-3f || std::fabs(dv) < 1e-3f);
    }
    // Makes sure that enough vertices passed the filter for the checks above to mean something.
    EXPECT_GT(inside, 3) << c.direction;
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0x2000FF00u);
  }
  // No aperture: nothing divides by it.
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDecals->DrawSector(8.0f, 8.0f, 0.5f, 0.0f, 1.0f, 4.0f, 0x2000FF00u), XXX_OK);
  for (const SDecalVertex& p : LastDrawn()) EXPECT_TRUE(std::isfinite(p.u) && std::isfinite(p.v));
  XxxD3DNullClearCalls();
  // Inner and outer radius are equal, so the ring has no width to spread the texture over; the
  // coordinates must stay finite here too.
  ASSERT_EQ(m_pDecals->DrawSector(8.0f, 8.0f, 0.5f, 1.0f, 2.0f, 2.0f, 0x2000FF00u), XXX_OK);
  for (const SDecalVertex& p : LastDrawn()) EXPECT_TRUE(std::isfinite(p.u) && std::isfinite(p.v));
  // A sector of values that are not finite draws nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The columns are x, z, direction, aperture, inner radius and outer radius.
  const float bad[][6] = {{nan, 8, 0, 1, 1, 4}, {8, 8, inf, 1, 1, 4}, {8, 8, 0, nan, 1, 4}, {8, 8, 0, 1, 1, inf}};
  for (const auto& b : bad) {
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pDecals->DrawSector(b[0], b[1], b[2], b[3], b[4], b[5], 0x2000FF00u), XXX_OK);
    EXPECT_TRUE(XxxD3DNullDraws().empty()) << b[0] << " " << b[2] << " " << b[3] << " " << b[5];
  }
}

namespace {

// A 3 x 2 base with link grid 4 x 6: it covers cells (2, 3) .. (4, 4); its
// own heights are 0.5 except 3.0 on its vertex (2, 0); vertex (0, 2) is
// marked.
struct SBaseFixture {
  // The base holds plain pointers to own and marks, so this object must stay where it is and
  // outlive the drawer's use of the base; a copy's base would point into the source.
  SBaseFixture() : own(3, 2, nullptr) {
    for (LONG y = 0; y <= 2; ++y) {
      for (LONG x = 0; x <= 3; ++x) own.GetVertex(x, y)->fHeight = 0.5f;
    }
    own.GetVertex(2, 0)->fHeight = 3.0f;
    // Marks are stored per vertex in rows of 3 + 1 = 4, so vertex (0, 2) has index 8. Only the
    // base's cell (0, 1) touches it, which is cell (2, 4) of the map.
    marks[0 + 2 * 4] = 1;
    base.level = 0.0f;
    base.linkWidth = 4;
    base.linkHeight = 6;
    base.map = &own;
    base.marks = marks;
  }
  CMap own;
  // One mark for each of the 4 x 3 vertices.
  BYTE marks[12] = {};
  SDecalBuildingBase base;
};

}  // namespace

TEST_F(GroundDecalRendererTest, ABaseIsRegisteredOnceWithTheCellsOfItsHalfGridShift) {
  Make();
  SBaseFixture f;
  m_pDecals->AddBase(&f.base);
  m_pDecals->AddBase(&f.base);
  ASSERT_EQ(m_pDecals->GetBases().size(), 1u);
  const SDecalBaseEntry& e = m_pDecals->GetBases()[0];
  // Half the link grid, 4 / 2 and 6 / 2, gives the first cell (2, 3); three by two cells further
  // on the last one is (4, 4).
  EXPECT_EQ(e.x0, 2);
  EXPECT_EQ(e.y0, 3);
  EXPECT_EQ(e.x1, 4);
  EXPECT_EQ(e.y1, 4);
  struct SCase {
    LONG x, y;
    bool clear;
  };
  // Cell (2, 4) is within the base but has the marked vertex at a corner, so it isn't clear. The
  // last three cases are just outside the base.
  const SCase cases[] = {{2, 3, true}, {4, 4, true}, {2, 4, false}, {1, 3, false}, {5, 4, false}, {3, 5, false}};
  for (const SCase& c : cases) EXPECT_EQ(m_pDecals->IsCellOnClearBase(c.x, c.y), c.clear) << c.x << " " << c.y;
  // A new frame forgets the bases, so they have to be added again after each BeginFrame.
  m_pDecals->BeginFrame(m_pMap.get(), {0, 0, 7, 7});
  EXPECT_TRUE(m_pDecals->GetBases().empty());
}

TEST_F(GroundDecalRendererTest, ADecalOnAClearBaseFollowsTheBasesOwnGround) {
  Make();
  SBaseFixture f;
  m_pMap->GetCell(4, 3)->ucFlags |= kTerrainCellWater;
  m_pDecals->AddBase(&f.base);
  // A decal over cells 3..4 by 3..4 (box of a 1 x 1 decal at (4, 4)).
  ASSERT_EQ(Decal(4.0f, 4.0f, 1.0f, 1.0f, 0), XXX_OK);
  // The loop meets nine quads, cells 3..5 on both axes. The five in column 5 or row 5 are off the
  // base and follow the plain terrain.
  std::size_t onBase = 0;
  const std::vector<SDecalVertex> v = LastDrawn();
  for (std::size_t q = 0; q + 3 < v.size(); q += 4) {
    const LONG cx = static_cast<LONG>(std::min({v[q].x, v[q + 1].x, v[q + 2].x, v[q + 3].x}));
    const LONG cy = -static_cast<LONG>(std::max({v[q].z, v[q + 1].z, v[q + 2].z, v[q + 3].z}));
    const bool base = cx >= 2 && cx <= 4 && cy >= 3 && cy <= 4 && !(cx == 2 && cy == 4);
    for (std::size_t k = q; k < q + 4; ++k) {
      const float terrain = 1.0f + 0.25f * v[k].x;
      float expected = terrain;
      if (base) {
        const LONG bx = static_cast<LONG>(v[k].x) - 2;
        const LONG by = -static_cast<LONG>(v[k].z) - 3;
        // A base's ground is raised by 0.15. On a dry cell the higher of base and terrain wins: at
        // map vertex (4, 3) the base's 3.15 beats the terrain's 2.0, while at (3, 3) the terrain's
        // 1.75 beats 0.65. On the water cell (4, 3) the base's height is used even where it is
        // lower.
        expected = f.own.GetVertex(bx, by)->fHeight + 0.15f;
        if (!(cx == 4 && cy == 3)) expected = std::max(expected, terrain);  // raised on dry cells
      }
      EXPECT_FLOAT_EQ(v[k].y, expected) << cx << " " << cy;
    }
    if (base) ++onBase;
  }
  EXPECT_EQ(onBase, 4u);  // (3, 3), (4, 3), (3, 4), (4, 4)
  // With the bases-only flag only those cells are drawn.
  m_pDecals->SetBasesOnly(true);
  XxxD3DNullClearCalls();
  ASSERT_EQ(Decal(4.0f, 4.0f, 1.0f, 1.0f, 0), XXX_OK);
  EXPECT_EQ(DrawnCells(), (std::set<std::pair<LONG, LONG>>{{3, 3}, {4, 3}, {3, 4}, {4, 4}}));
  // A decal more than 1.5 above the base's level ignores the base.
  XxxD3DNullClearCalls();
  // Bases-only is still on, so a decal at 1.6 over level 0, which no longer counts as on the base,
  // has no cells left to draw.
  ASSERT_EQ(m_pDecals->DrawDecal(4.0f, 1.6f, 4.0f, 1.0f, 1.0f, 0, 0xFFFFFFFFu, 0.0f, nullptr), XXX_OK);
  EXPECT_TRUE(IndexedDraws().empty());
}

TEST_F(GroundDecalRendererTest, ALevelInAWorldShiftsDecalsByHalfItsLinkGrid) {
  Make();
  // Half of 4 x 6 is taken off the position, so (6, 6) becomes (4, 3), and a 1 x 1 decal there has
  // the box 3..5 by 2..4.
  m_pDecals->SetLevelShift(4, 6);
  ASSERT_EQ(Decal(6.0f, 6.0f, 1.0f, 1.0f, 0), XXX_OK);
  EXPECT_EQ(DrawnCells(), (std::set<std::pair<LONG, LONG>>{{3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4},
                                                           {5, 2}, {5, 3}, {5, 4}}));
}
