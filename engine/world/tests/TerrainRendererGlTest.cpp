// The terrain's layer pass drawn by the OpenGL backend at 256 x 256 against
// a reference picture, and the same frame's calls on the recording backend.
// The scene: a 16 x 16-cell map made here with rolling heights, vertex
// colours, two checked layers (the upper one with corner alphas), a static
// light, a cell left out (0x20) and a flat cell (0x10), seen from a fixed
// camera. Skipped without the OpenGL backend or a display.
//
// VORNA_TERRAIN_GOLDEN_REMAKE=1 writes the reference picture instead of
// comparing (look at it before committing it).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/tests/GoldenPicture.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/SceneFixtureFiles.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

constexpr LONG kSide = 16;
constexpr UINT kPixels = 256;

using vorna_world_scene::LookAt;

class TerrainGlTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    Release();
    WorldRendererFixture::TearDown();
  }
  void Release() {
    m_pTerrain.reset();
    vorna_world_golden::ReleaseTextures(m_apTextures);
    m_pMap.reset();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
  }

  CW3Texture* Checker(DWORD a, DWORD b) { return vorna_world_scene::Checker(m_pDevice, a, b, 2); }

  void MakeMap() {
    m_pMap = std::make_unique<CMap>(kSide, kSide, nullptr);
    for (LONG y = 0; y <= kSide; ++y) {
      for (LONG x = 0; x <= kSide; ++x) {
        SMapVertex* v = m_pMap->GetVertex(x, y);
        v->fHeight = 0.8f * static_cast<float>(std::sin(0.5 * x)) + 0.6f * static_cast<float>(std::cos(0.4 * y));
        v->dwColor = 0x00404040u + static_cast<DWORD>(x * 8) * 0x10000u + static_cast<DWORD>(y * 8);
        v->dwAlpha = 0xFF000000u;
      }
    }
    for (LONG y = 0; y <= kSide; ++y) {
      for (LONG x = 0; x <= kSide; ++x) {
        // The normal from the neighbouring heights.
        const float hl = m_pMap->GetVertex(x > 0 ? x - 1 : x, y)->fHeight;
        const float hr = m_pMap->GetVertex(x < kSide ? x + 1 : x, y)->fHeight;
        const float hu = m_pMap->GetVertex(x, y > 0 ? y - 1 : y)->fHeight;
        const float hd = m_pMap->GetVertex(x, y < kSide ? y + 1 : y)->fHeight;
        D3DXVECTOR3 n(hl - hr, 2.0f, hd - hu);
        D3DXVec3Normalize(&n, &n);
        PackNormal(Vec3{n.x, n.y, n.z}, m_pMap->GetVertex(x, y)->aNormal);
      }
    }
    for (LONG y = 0; y < kSide; ++y) {
      for (LONG x = 0; x < kSide; ++x) {
        SMapCellRecord* cell = m_pMap->GetCell(x, y);
        cell->ucFlags = (x + y) % 3 == 0 ? kTerrainCellCornerOrder : 0;
        cell->wTexCount = (x / 4 + y / 4) % 2 == 0 ? 2 : 1;
        static constexpr BYTE kUpper[4] = {0, 128, 255, 64};
        for (int l = 0; l < 2; ++l) {
          cell->aTex[l].pTexture = &m_Textures[l];
          for (int k = 0; k < 4; ++k) {
            cell->aTex[l].aCorner[k][0] = l == 0 ? 255 : kUpper[k];
            cell->aTex[l].aCorner[k][1] = static_cast<BYTE>(k == 1 || k == 2 ? 255 : 0);
            cell->aTex[l].aCorner[k][2] = static_cast<BYTE>(k >= 2 ? 255 : 0);
          }
        }
      }
    }
    m_pMap->GetCell(3, 5)->ucFlags = kTerrainCellSkipA;
    m_pMap->GetCell(8, 9)->ucFlags = kTerrainCellFlat;
    // A warm light near the middle.
    StaticLightControl& lights = GetStaticLightControl(*m_pMap);
    StaticLight light;
    light.core.afPos[0] = 9.0f;
    light.core.afPos[1] = 2.0f;
    light.core.afPos[2] = -9.0f;
    light.core.fMinRadius = 1.0f;
    light.core.fMaxRadius = 4.0f;
    light.core.dwDiffuse = 0x00FF8020u;
    light.ComputeDerived();
    lights.AddLight(light);
    lights.RelightVertices(0, 0, kSide, kSide);
  }

  // The frame on the current backend: the picture (OpenGL) or nothing.
  SGoldenPicture DrawScene(bool readBack) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kPixels, kPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    m_pTerrain = std::make_unique<CTerrainRenderer>(m_pDevice);
    m_pTerrain->SetResourceSource(&m_Files);
    EXPECT_TRUE(XxxSucceeded(m_pTerrain->Init(nullptr, 0, false)));
    m_apTextures[0] = Checker(0xFF3C7A2Eu, 0xFF2E5E22u);
    m_apTextures[1] = Checker(0xFF9A7A4Au, 0xFF6E5434u);
    m_pTerrain->SetTextureResolver([this](const STerrainTexture* t) -> CW3Texture* {
      return t == &m_Textures[0] ? m_apTextures[0] : t == &m_Textures[1] ? m_apTextures[1] : nullptr;
    });
    MakeMap();
    SWorldLightBlock light = {};
    SWorldLightSet material = {};
    for (int i = 0; i < 3; ++i) {
      light.ambient[i] = 0.35f;
      light.diffuse[i] = 0.8f;
      light.specular[i] = 0.2f;
      material.diffuse[i] = material.ambient[i] = material.specular[i] = 1.0f;
    }
    light.direction[0] = -0.4f;
    light.direction[1] = -1.0f;
    light.direction[2] = 0.3f;
    material.power = 8.0f;
    m_pTerrain->SetLighting(light, material);
    m_pTerrain->SetStaticLights(m_pMap->m_pStaticLights);

    const D3DXMATRIX view = LookAt(D3DXVECTOR3(8.0f, 13.0f, -25.0f), D3DXVECTOR3(8.0f, 0.0f, -8.0f));
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.9f, 1.0f, 1.0f, 100.0f);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    CVisibleArea area;
    area.pMap = m_pMap.get();
    area.iFirstRow = 0;
    area.iLastRow = kSide - 1;
    area.iFirstX = 0;
    area.iLastX = kSide - 1;
    area.dwCellTotal = kSide * kSide;
    for (LONG y = 0; y < kSide; ++y) {
      area.aiSpans[y][0] = 0;
      area.aiSpans[y][1] = kSide - 1;
    }

    EXPECT_EQ(m_pDevice->BeginFrame(0xFF203040u, nullptr, nullptr), XXX_OK);
    m_pTerrain->SetView(m_pMap.get(), &area);
    EXPECT_EQ(m_pTerrain->DrawLayers(0), XXX_OK);
    if (readBack) picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }

  std::unique_ptr<CTerrainRenderer> m_pTerrain;
  std::unique_ptr<CMap> m_pMap;
  STerrainTexture m_Textures[2];
  CW3Texture* m_apTextures[2] = {};
};

}  // namespace

TEST_F(TerrainGlTest, TheSceneOnTheRecordingBackend) {
  XxxD3DNullClearCalls();
  DrawScene(false);
  // 256 cells less the one left out: layer 0 in one batch, layer 1 (half
  // the cells, less the left-out one if it had one) in another.
  std::vector<SXxxD3DDraw> draws;
  for (const SXxxD3DDraw& d : XxxD3DNullDraws()) {
    if (d.method == "DrawIndexedPrimitive") draws.push_back(d);
  }
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitiveCount, 2u * 255u);
  EXPECT_EQ(draws[1].primitiveCount, 2u * 128u);
  EXPECT_EQ(draws[0].baseVertexIndex, 0);
  EXPECT_EQ(draws[1].baseVertexIndex, 4 * 255);
  EXPECT_NE(draws[0].textures[0], draws[1].textures[0]);
  // The static light reached the ground: some prebuilt colour is above the
  // vertex colours' own.
  bool lit = false;
  const STerrainPrebuilt* p = m_pTerrain->GetPrebuilt();
  for (DWORD i = 0; i < 4 * 255 && !lit; ++i) lit = ((p[i].colour >> 16) & 0xFF) > 0x40 + 8 * 16;
  EXPECT_TRUE(lit);
}

TEST_F(TerrainGlTest, TheSceneOnOpenGlMatchesItsReference) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  vorna_world_golden::UseOpenGlBackend();
  const SGoldenPicture picture = DrawScene(true);
  Release();
  vorna_world_golden::UseRecordingBackend();
  ASSERT_EQ(picture.width, static_cast<int>(kPixels));
  vorna_world_golden::ExpectMatchesReference(picture, "TerrainLayers256", "VORNA_TERRAIN_GOLDEN_REMAKE");
}
