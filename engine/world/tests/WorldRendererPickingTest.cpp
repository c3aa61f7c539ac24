// The world renderer's screen projection, texts and textures at world
// positions, and the terrain pick through the renderer.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

// The tests put known viewport, view and projection values on the device, so screen positions can
// be worked out by hand and compared with the renderer's results. For the projection, text and
// texture tests, SetUpProjection stores these values and then has the renderer rebuild its
// world-to-screen matrix, which the later calls use. The terrain pick sets its own camera and
// passes its viewport directly. Drawing is checked through the recorded draws, which are cleared
// just before the call under test.
class WorldPickingTest : public WorldRendererFixture {
 protected:
  // Viewport (10, 20) of 301 x 201: W / 2 = 150 by shifting, H / 2 = 100.
  void SetUpProjection(const D3DMATRIX& projection) {
    const RECT port{10, 20, 311, 221};
    ASSERT_TRUE(XxxSucceeded(m_pDevice->SetViewport(&port, 0.0f, 1.0f)));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &identity);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    // This comes last because the matrix is built from the viewport and both transforms; called
    // earlier it would hold the previous case's values. With identity transforms x maps to 150x +
    // 160 and y to -100y + 120.
    m_pRenderer->UpdateWorldToScreen();
  }
  void BeginScene() { ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK); }
  void EndScene() { m_pDevice->GetD3DDevice()->EndScene(); }
};

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

TEST_F(WorldPickingTest, ProjectionAgainstAHandComputedWorldToScreen) {
  MakeRenderer();
  D3DXMATRIX perspective;  // (x, y, z, z): w is the depth
  perspective._11 = perspective._22 = perspective._33 = perspective._34 = 1.0f;
  struct SCase {
    bool divide;
    D3DVECTOR p;
    LONG x, y;
  } cases[] = {
      // (1, 0.5, 2, 2): X 150 + 320, Y -50 + 240, over 2.
      {true, {1.0f, 0.5f, 2.0f}, 235, 95},
      // x: 0.5 x 150 + 160; y: -0.25 x -100 + 120.
      {false, {0.5f, -0.25f, 0.3f}, 235, 145},
      {false, {-1.0f, 1.0f, 0.0f}, 10, 20},
  };
  for (const SCase& c : cases) {
    SetUpProjection(c.divide ? perspective : Identity());
    LONG x = 0, y = 0;
    m_pRenderer->ProjectToScreen(c.p, &x, &y);
    EXPECT_EQ(x, c.x) << c.p.x;
    EXPECT_EQ(y, c.y) << c.p.x;
  }
  // The last case used the identity projection, so what remains is the viewport part alone:
  // offsets 10 + 150 and 20 + 100. A perspective case placed last would break these checks.
  const D3DMATRIX& m = m_pRenderer->GetWorldToScreen();
  EXPECT_EQ(m._11, 150.0f);
  EXPECT_EQ(m._22, -100.0f);
  EXPECT_EQ(m._41, 160.0f);
  EXPECT_EQ(m._42, 120.0f);
}

TEST_F(WorldPickingTest, TextsAtWorldPositionsFollowTheirColourAndShadow) {
  MakeRenderer();
  SetUpProjection(Identity());
  BeginScene();
  const D3DVECTOR p{0.0f, 0.0f, 0.0f};
  XxxD3DNullClearCalls();
  // Alpha 0 ends the call with result 0 and no draw, not even the shadow that was asked for.
  EXPECT_EQ(m_pRenderer->DrawTextAtWorldPos(p, "abc", 0x00FFFFFFu, true, false), 0u);
  EXPECT_EQ(m_pRenderer->DrawTextAtWorldPos(p, "abc", 0x00FFFFFFu, true, true), 0u);
  EXPECT_TRUE(XxxD3DNullDraws().empty());

  struct SCase {
    DWORD colour;
    bool shadow;
    std::vector<D3DCOLOR> drawn;  // the colour of each draw, in order
  } cases[] = {
      {0x01000000u, false, {0x01000000u}},
      {0x40FF0000u, true, {0xFF000000u, 0x40FF0000u}},  // the debug font's shadow is opaque black
  };
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    EXPECT_TRUE(XxxSucceeded(m_pRenderer->DrawTextAtWorldPos(p, "abc", c.colour, c.shadow, false)));
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    // The shadow is a draw of its own and comes first, so that the text lies over it.
    ASSERT_EQ(draws.size(), c.drawn.size()) << std::hex << c.colour;
    for (std::size_t i = 0; i < draws.size(); ++i) {
      const std::vector<SW3TextVertex> v = TextVerticesOf(draws[i]);
      ASSERT_FALSE(v.empty());
      EXPECT_EQ(v[0].diffuse, c.drawn[i]) << std::hex << c.colour << " " << i;
    }
    // The shadow lies two pixels right of and below the text.
    if (c.shadow) {
      EXPECT_EQ(TextVerticesOf(draws[0])[0].x, TextVerticesOf(draws[1])[0].x + 2.0f);
      EXPECT_EQ(TextVerticesOf(draws[0])[0].y, TextVerticesOf(draws[1])[0].y + 2.0f);
    }
  }
  EndScene();
}

TEST_F(WorldPickingTest, ATextureAtAWorldPositionIsASquareOfHalfItsWidthTurnedHalfAWay) {
  MakeRenderer();
  SetUpProjection(Identity());
  BeginScene();
  CW3Texture* texture = nullptr;
  // Width and height differ so that the size can be traced to the width: the height of 32 would
  // give a half-size of 16, not 32.
  ASSERT_EQ(m_pDevice->CreateTexture(&texture, 64, 32, D3DFMT_A8R8G8B8, 1), XXX_OK);
  XxxD3DNullClearCalls();
  // World (0, 0, 0) is pixel (160, 120).
  EXPECT_EQ(m_pRenderer->DrawTextureAtWorldPos(D3DVECTOR{0.0f, 0.0f, 0.0f}, texture, 0xFFFFFFFFu), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  // Four corners of 32 bytes each are read below, with x and y in the first 8 bytes.
  ASSERT_GE(draws[0].vertices.size(), 4u * 32u);
  float xy[4][2];
  for (int k = 0; k < 4; ++k) std::memcpy(xy[k], draws[0].vertices.data() + 32 * k, 8);
  // Turned by 180 degrees the first corner lies up and left: half-size 32
  // around the pixel centre (159.5, 119.5).
  EXPECT_NEAR(xy[0][0], 159.5f - 32.0f, 1e-3f);
  EXPECT_NEAR(xy[0][1], 119.5f - 32.0f, 1e-3f);
  EXPECT_NEAR(xy[2][0], 159.5f + 32.0f, 1e-3f);
  EXPECT_NEAR(xy[2][1], 119.5f + 32.0f, 1e-3f);
  texture->Release();
  EndScene();
}

TEST_F(WorldPickingTest, TheTerrainPickOfAnotherMapWalksAllItsCells) {
  MakeRenderer();
  CMap shown(4, 4, nullptr);
  CMap own(3, 3, nullptr);
  // Three cells a side have four vertices, so the bounds are inclusive; all are raised to 1 to
  // make a flat plane.
  for (LONG y = 0; y <= 3; ++y) {
    for (LONG x = 0; x <= 3; ++x) own.GetVertex(x, y)->fHeight = 1.0f;
  }
  // A camera 5 above (1.5, -1.5) looking straight down.
  const D3DXMATRIX view(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.5f, 1.5f, 5.0f,
                        1.0f);
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.1f, 1000.0f);
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
  // The empty area makes the ordinary pick fail at the same pixel where the pick on the other map
  // succeeds, since that one doesn't depend on what is visible.
  CVisibleArea area;  // the shown map: nothing visible
  m_pRenderer->GetTerrain()->SetView(&shown, &area);
  const RECT port{0, 0, 100, 100};
  POINT cell{};
  D3DVECTOR point{};
  EXPECT_FALSE(m_pRenderer->PickTerrain(50, 50, &cell, &point, &port, false, 0.0f));
  // Pixel (50, 50) is the centre of the 100 x 100 port, so the ray runs straight down from height
  // 5 and meets the plane at height 1.
  ASSERT_TRUE(m_pRenderer->PickTerrainOfMap(&own, 50, 50, &cell, &point, &port, false, 0.0f));
  EXPECT_EQ(cell.x, 1);
  // Cell rows run towards negative z, so z = -1.5 lies in row 1, as x = 1.5 lies in column 1.
  EXPECT_EQ(cell.y, 1);
  EXPECT_NEAR(point.y, 1.0f, 1e-4f);
  EXPECT_NEAR(point.x, 1.5f, 1e-4f);
}
