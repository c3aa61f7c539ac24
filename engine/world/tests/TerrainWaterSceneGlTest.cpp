// A pond drawn by the OpenGL backend, seen from straight above: with the
// 2.0 pixel shaders and with the fixed stages (pixel shaders off) the water
// comes out bluish over the black frame, and the two forms differ. The
// water textures are two small TGA pictures made here. Skipped without
// the OpenGL backend or a display.
#include <memory>
#include <vector>

#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/SceneFixtureFiles.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

constexpr LONG kPondSide = 8;
constexpr UINT kPondPixels = 64;

using vorna_world_scene::SolidTga;

class TerrainWaterSceneGlTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    m_pTerrain.reset();
    m_pMap.reset();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
    vorna_world_golden::UseRecordingBackend();
    WorldRendererFixture::TearDown();
  }

  // The pond's middle pixel (red, green, blue) with the water's form.
  DWORD DrawPond(bool pixelWater) {
    vorna_world_golden::UseOpenGlBackend();
    OpenDisplay(TRUE, kPondPixels, kPondPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return 0xDEADu;
    m_Pictures.Put(kTerrainWaterBumpTexture, SolidTga(0xFF80FF80u));       // normals straight up
    m_Pictures.Put(kTerrainWaterReflectionTexture, SolidTga(0xFFA0C0E0u)); // a pale sky
    m_pTerrain = std::make_unique<CTerrainRenderer>(m_pDevice);
    m_pTerrain->SetResourceSource(&m_Pictures);
    EXPECT_EQ(m_pTerrain->Init(nullptr, 0, pixelWater), XXX_OK);
    m_pTerrain->SetWaterTime(1000);
    m_pMap = std::make_unique<CMap>(kPondSide, kPondSide, nullptr);
    for (LONG y = 0; y < kPondSide; ++y) {
      for (LONG x = 0; x < kPondSide; ++x) {
        m_pMap->GetCell(x, y)->ucFlags = kTerrainCellWater;
        m_pMap->GetCell(x, y)->fValue = 0.0f;
      }
    }
    SWorldLightBlock light = {};
    for (int i = 0; i < 3; ++i) {
      light.ambient[i] = 0.6f;
      light.diffuse[i] = 0.8f;
      light.specular[i] = 0.3f;
    }
    light.direction[1] = -1.0f;
    m_pTerrain->SetLighting(light, SWorldLightSet{});
    // Straight down on the pond's middle (4, 0, -4), z up on the screen.
    const D3DXMATRIX view(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, -4, 4, 10, 1);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.6f, 1.0f, 1.0f, 100.0f);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    CVisibleArea area;
    area.pMap = m_pMap.get();
    area.iLastRow = kPondSide - 1;
    area.iLastX = kPondSide - 1;
    area.dwCellTotal = kPondSide * kPondSide;
    for (LONG y = 0; y < kPondSide; ++y) {
      area.aiSpans[y][0] = 0;
      area.aiSpans[y][1] = kPondSide - 1;
    }
    EXPECT_EQ(m_pDevice->BeginFrame(0xFF000000u, nullptr, nullptr), XXX_OK);
    m_pTerrain->SetView(m_pMap.get(), &area);
    EXPECT_EQ(m_pTerrain->DrawWater(0, false), XXX_OK);
    const SGoldenPicture picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kPondPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    m_pTerrain.reset();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
    if (picture.width != static_cast<int>(kPondPixels)) return 0xDEADu;
    const unsigned char* p = &picture.bgra[4 * ((kPondPixels / 2) * kPondPixels + kPondPixels / 2)];
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16;
  }

  CObjectFileSource m_Pictures;
  std::unique_ptr<CTerrainRenderer> m_pTerrain;
  std::unique_ptr<CMap> m_pMap;
};

}  // namespace

TEST_F(TerrainWaterSceneGlTest, ThePondIsBluishWithPixelShadersAndWithTheFixedStages) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  const DWORD shaded = DrawPond(true);
  const DWORD fixed = DrawPond(false);
  for (const DWORD pixel : {shaded, fixed}) {
    const int red = static_cast<int>((pixel >> 16) & 0xFF), blue = static_cast<int>(pixel & 0xFF);
    EXPECT_GT(blue, red + 16) << std::hex << pixel;
    EXPECT_GT(blue, 32) << std::hex << pixel;
  }
  EXPECT_NE(shaded, fixed);
}
