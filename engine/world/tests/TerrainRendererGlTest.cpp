// The terrain's layer pass drawn by the OpenGL backend at 256 x 256 against
// a reference picture, and the same frame's calls on the recording backend.
// The scene: a 16 x 16-cell map made here with rolling heights, vertex
// colours, two checked layers (the upper one with corner alphas), a static
// light, a cell left out (0x20) and a flat cell (0x10), seen from a fixed
// camera. Skipped without the OpenGL backend or a display.
//
// VORNA_TERRAIN_GOLDEN_REMAKE=1 writes the reference picture instead of
// comparing (look at it before committing it).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/tests/GoldenPicture.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/GroundTestMap.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

constexpr UINT kPixels = 256;

class TerrainGlTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    Release();
    WorldRendererFixture::TearDown();
  }
  void Release() {
    m_Ground.Release();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
  }

  // The frame on the current backend: the picture (OpenGL) or nothing.
  SGoldenPicture DrawScene(bool readBack) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kPixels, kPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    m_Ground.Make(m_pDevice, &m_Files);
    EXPECT_EQ(m_pDevice->BeginFrame(0xFF203040u, nullptr, nullptr), XXX_OK);
    EXPECT_EQ(m_Ground.Draw(), XXX_OK);
    if (readBack) picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }

  vorna_ground_map::SGroundScene m_Ground;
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
  // Grass under everything, then earth; both by the lit program from the
  // 32-byte vertices of the ring.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(draws[i].textures[0], XxxD3DNullObjectId(m_Ground.textures[i]->GetD3DTexture(0))) << i;
    EXPECT_EQ(draws[i].vertexShader,
              XxxD3DNullObjectId(m_Ground.terrain->GetProgram(kTerrainProgramLit)->GetShader()))
        << i;
    EXPECT_EQ(draws[i].stream0, XxxD3DNullObjectId(m_Ground.terrain->GetVertexBuffer())) << i;
    EXPECT_EQ(draws[i].stride, 32u) << i;
  }
  // The states in force at each draw: blended, culled counter-clockwise,
  // depth writes on for the first layer only.
  std::map<DWORD, DWORD> states;
  std::vector<std::map<DWORD, DWORD>> atDraw;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState") states[call.args[0]] = call.args[1];
    if (call.method == "IDirect3DDevice9::DrawIndexedPrimitive") atDraw.push_back(states);
  }
  ASSERT_EQ(atDraw.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(atDraw[i][D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE)) << i;
    EXPECT_EQ(atDraw[i][D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW)) << i;
    EXPECT_EQ(atDraw[i][D3DRS_ZWRITEENABLE], static_cast<DWORD>(i == 0 ? TRUE : FALSE)) << i;
  }
  // The static light reached the ground: some prebuilt colour is above the
  // vertex colours' own.
  bool lit = false;
  const STerrainPrebuilt* p = m_Ground.terrain->GetPrebuilt();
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
