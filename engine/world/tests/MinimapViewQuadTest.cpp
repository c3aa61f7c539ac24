#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/MinimapViewQuad.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"

namespace {

class MinimapViewQuadTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
    ASSERT_EQ(m_Minimap.Create(&m_Map, 16, 16, 1), XXX_OK);
    std::vector<DWORD> out(16 * 16);
    ASSERT_EQ(m_Minimap.Update(out.data(), 16, 16, 64, D3DFMT_A8R8G8B8, 0, nullptr), XXX_OK);
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    m_bScene = true;
  }
  void TearDown() override {
    if (m_bScene) m_pDevice->GetD3DDevice()->EndScene();
    W3DeviceFixture::TearDown();
  }

  std::vector<SXxxD3DDraw> Draws() {
    std::vector<SXxxD3DDraw> out;
    for (const SXxxD3DDraw& d : XxxD3DNullDraws())
      if (d.method == "DrawPrimitiveUP") out.push_back(d);
    return out;
  }

  CMap m_Map{16, 16, nullptr};
  W3Minimap m_Minimap;
  bool m_bScene = false;
};

TEST_F(MinimapViewQuadTest, FourBandsOfSixTrianglesWithTheirStates) {
  const float corners[4][2] = {{2, 2}, {12, 2}, {12, 9}, {2, 9}};
  m_Minimap.SetViewCorners(corners);
  XxxD3DNullClearCalls();
  m_Minimap.DrawViewQuad(m_pDevice, {100, 200, 132, 232});
  const std::vector<SXxxD3DDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 4u);
  const float u[8] = {0, 0, 0.25f, 0.25f, 0.75f, 0.75f, 1, 1};
  for (const SXxxD3DDraw& draw : draws) {
    EXPECT_EQ(draw.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draw.primitiveCount, 6u);
    EXPECT_EQ(draw.fvf, kMinimapBandFvf);
    ASSERT_EQ(draw.vertices.size(), 8 * sizeof(SMinimapBandVertex));
    SMinimapBandVertex v[8];
    std::memcpy(v, draw.vertices.data(), sizeof(v));
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(v[i].u, u[i]) << i;
      EXPECT_EQ(v[i].v, static_cast<float>(i % 2)) << i;
      EXPECT_EQ(v[i].diffuse, 0x7FFFFFC0u);
      EXPECT_EQ(v[i].specular, 0u);
      EXPECT_EQ(v[i].z, 1.0f);
      EXPECT_EQ(v[i].rhw, 1.0f);
    }
  }
  // The first edge, (2, 2) to (12, 2) on the picture, is (104, 204) to
  // (124, 204) on screen; the band reaches 2 pixels past both ends and to
  // each side.
  SMinimapBandVertex first[8];
  std::memcpy(first, draws[0].vertices.data(), sizeof(first));
  const float x[8] = {102, 102, 104, 104, 124, 124, 126, 126};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(first[i].x, x[i]) << i;
    EXPECT_FLOAT_EQ(first[i].y, i % 2 == 0 ? 206.0f : 202.0f) << i;
  }
  // Lighting and depth off before the first draw, back on afterwards.
  int off = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::DrawPrimitiveUP") break;
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[1] == FALSE &&
        (call.args[0] == D3DRS_LIGHTING || call.args[0] == D3DRS_ZENABLE || call.args[0] == D3DRS_ZWRITEENABLE))
      ++off;
  }
  EXPECT_EQ(off, 3);
  for (D3DRENDERSTATETYPE state : {D3DRS_LIGHTING, D3DRS_ZENABLE, D3DRS_ZWRITEENABLE}) {
    DWORD value = 0;
    m_pDevice->GetRenderStateCached(state, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE)) << state;
  }
}

TEST_F(MinimapViewQuadTest, EdgesOfZeroLengthOrOutsideDrawNothing) {
  struct Case {
    float corners[4][2];
    std::size_t draws;
  } cases[] = {
      {{{2, 2}, {2, 2}, {12, 9}, {2, 9}}, 3},
      {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0},
      // Far to the left: only the edges crossing the picture remain.
      {{{-40, 2}, {-30, 2}, {-30, 9}, {-40, 9}}, 0},
      {{{-40, 2}, {8, 2}, {8, 9}, {-40, 9}}, 3},
  };
  for (const Case& c : cases) {
    m_Minimap.SetViewCorners(c.corners);
    XxxD3DNullClearCalls();
    m_Minimap.DrawViewQuad(m_pDevice, {0, 0, 64, 64});
    EXPECT_EQ(Draws().size(), c.draws);
  }
}

TEST(MinimapBand, ReachesTwoPixelsAcrossAndBeyondAnyDirection) {
  SMinimapBandVertex v[8];
  ASSERT_TRUE(BuildMinimapBand(10, 10, 10, 30, v));
  const float x[8] = {8, 12, 8, 12, 8, 12, 8, 12};
  const float y[8] = {8, 8, 10, 10, 30, 30, 32, 32};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, x[i]) << i;
    EXPECT_FLOAT_EQ(v[i].y, y[i]) << i;
  }
  v[0].x = 123;
  EXPECT_FALSE(BuildMinimapBand(4, 4, 4, 4, v));
  EXPECT_EQ(v[0].x, 123.0f);
}

}  // namespace
