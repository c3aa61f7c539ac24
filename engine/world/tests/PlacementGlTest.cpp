// A building being placed, as the world renderer's placement pass draws it,
// by the OpenGL backend at 256 x 256 against a reference picture, and the
// same frame's calls on the recording backend. The scene: the terrain
// pictures' ground, and in its middle the cells of a footprint of 6 x 6
// cells (the cell mark of the sample data, data/gui/other/BuildingPlace),
// those a building may stand on in the valid colour and a strip of two
// columns that blocks it in the invalid one, under the ghost of the
// entity drawer's hut (object-shaded, as the sample's buildings are) in the
// placing player's colour at its opacity.
// Skipped without the OpenGL backend or a display.
//
// VORNA_PLACEMENT_GOLDEN_REMAKE=1 writes the reference picture instead of
// comparing (look at it before committing it).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/W3Object.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/WorldRenderer.h"
#include "engine/world/tests/GroundTestMap.h"
#include "engine/world/tests/SceneFixtureFiles.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/map/Map.h"

namespace {

constexpr UINT kPlacementPixels = 256;
// The colours the map view gives the cells (valid, invalid) and the
// placing player's colour.
constexpr D3DCOLOR kValidCell = 0xFF00AA00u;
constexpr D3DCOLOR kInvalidCell = 0xFFFF0000u;
constexpr D3DCOLOR kPlayerColour = 0xFF2050E0u;
// The footprint: 6 x 6 cells from cell (13, 13), the hut's 3 x 3 units
// about (8, 8); its last two columns are blocked.
constexpr int kFirstCell = 13;
constexpr int kFootprintCells = 6;
constexpr int kFirstBlockedColumn = 17;
// The scene's sun.
constexpr float kLightDiffuse[3] = {0.8f, 0.8f, 0.75f};

class PlacementGlTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    const std::string fixtures = std::string(VORNA_SOURCE_DIR) + "/engine/world/tests/fixtures/";
    // The entity drawer's hut as the sample's buildings are made: object-
    // shaded, its picture one of owner's colours ("_pc"), whose alpha lets
    // the draw's colour through where it is below 255.
    std::string hut = vorna_world_scene::ReadText(fixtures + "EntityHut.model.txt");
    const std::string picture = "Models\\EntitySample.gtex";
    const std::size_t texture = hut.find("texture " + picture + "\n");
    ASSERT_NE(texture, std::string::npos);
    hut.replace(texture, 8 + picture.size() + 1, "texture Models\\EntitySample_pc.gtex\nobject-shading\n");
    m_Source.Put("Models\\EntityHut.gobj", vorna_world_scene::ModelTextBytes(hut, fixtures + "EntityHut.model.txt"));
    m_Source.Put("Models\\EntitySample_pc.gtex",
                 vorna_world_scene::PictureBytes(fixtures + "EntitySample.picture.txt"));
    m_Source.Put(kWorldMarkTextureNames[1], vorna_world_scene::PictureBytes(std::string(VORNA_SOURCE_DIR) +
                                                                             "/data/gui/other/BuildingPlace.picture.txt"));
  }
  void TearDown() override {
    Release();
    WorldRendererFixture::TearDown();
  }
  void Release() {
    m_pHut.reset();
    if (m_pCell != nullptr) m_pCell->Release();
    m_pCell = nullptr;
    m_pDecals.reset();
    m_Ground.Release();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
  }

  // The cells' decals as the map view asks for them: a 1 x 1 decal at half
  // each cell's coordinates on the ground's height there.
  std::vector<SGroundDecalRecord> Cells() const {
    std::vector<SGroundDecalRecord> cells;
    for (int y = kFirstCell; y < kFirstCell + kFootprintCells; ++y) {
      for (int x = kFirstCell; x < kFirstCell + kFootprintCells; ++x) {
        SGroundDecalRecord cell;
        cell.x = static_cast<float>(x) * 0.5f;
        cell.y = static_cast<float>(y) * 0.5f;
        cell.height = m_Ground.map->GetHeightAt(cell.x, cell.y, 0);
        cell.width = cell.depth = 1.0f;
        cell.colour = x >= kFirstBlockedColumn ? kInvalidCell : kValidCell;
        cells.push_back(cell);
      }
    }
    return cells;
  }

  // The frame on the current backend: the picture (OpenGL) or nothing.
  SGoldenPicture DrawScene(bool readBack) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kPlacementPixels, kPlacementPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    EXPECT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    m_Ground.Make(m_pDevice, &m_Files);
    // Closer than the ground pictures' camera: from the front and above, as
    // the game's camera looks at a site.
    const D3DXMATRIX view = vorna_world_scene::LookAt(D3DXVECTOR3(8.0f, 7.5f, -15.5f), D3DXVECTOR3(8.0f, 0.0f, -8.0f));
    m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
    EXPECT_EQ(m_pDevice->LoadTexture(&m_pCell, &m_Source, kWorldMarkTextureNames[1], kWorldTextureGroup, 0, false),
              XXX_OK);
    m_pHut = std::make_unique<CW3Object>();
    EXPECT_EQ(m_pHut->Init(m_pDevice, &m_Source, "Models\\EntityHut.gobj", true, 1, false, nullptr), XXX_OK);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {-0.5f, -0.8f, 0.4f};
    light.Diffuse = {kLightDiffuse[0], kLightDiffuse[1], kLightDiffuse[2], 1.0f};
    light.Ambient = {0.45f, 0.45f, 0.5f, 1.0f};
    m_pDevice->SetLight(0, &light);
    m_pDevice->LightEnable(0, TRUE);

    EXPECT_EQ(m_pDevice->BeginFrame(0xFF203040u, nullptr, nullptr), XXX_OK);
    EXPECT_EQ(m_Ground.Draw(), XXX_OK);
    m_pDecals->BeginFrame(m_Ground.map.get(), {0.0f, 0.0f, vorna_ground_map::kSide - 1.0f,
                                               vorna_ground_map::kSide - 1.0f});
    SPlacementRecord ghost;
    ghost.x = 16.0f;
    ghost.y = 16.0f;
    ghost.height = m_Ground.map->GetHeightAt(8.0f, 8.0f, 0);
    ghost.model = m_pHut.get();
    EXPECT_EQ(DrawPlacement(m_pDevice, m_pDecals.get(), m_pCell, Cells(), true, {ghost}, kPlayerColour, 0), XXX_OK);

    if (readBack) picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kPlacementPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }

  CObjectFileSource m_Source;
  std::unique_ptr<CGroundDecalRenderer> m_pDecals;
  vorna_ground_map::SGroundScene m_Ground;
  CW3Texture* m_pCell = nullptr;
  std::unique_ptr<CW3Object> m_pHut;
};

}  // namespace

TEST_F(PlacementGlTest, TheSceneOnTheRecordingBackend) {
  XxxD3DNullClearCalls();
  DrawScene(false);
  const std::vector<SXxxD3DDraw> all = XxxD3DNullDraws();
  // The ground's two layers, a decal for each of the 36 cells, then the
  // ghost's draws.
  ASSERT_GT(all.size(), 2u + 36u);
  const DWORD cellTexture = XxxD3DNullObjectId(m_pCell->GetD3DTexture(0));
  for (std::size_t i = 2; i < 2 + 36; ++i) {
    EXPECT_EQ(all[i].method, "DrawIndexedPrimitive") << i;
    EXPECT_EQ(all[i].textures[0], cellTexture) << i;
    EXPECT_EQ(all[i].fvf, kDecalFvf) << i;
  }
  for (std::size_t i = 2 + 36; i < all.size(); ++i) EXPECT_NE(all[i].textures[0], cellTexture) << i;
  // Each cell's colour is the texture factor it is drawn with, the picture
  // modulated by it and blended by its alpha; row by row, the last two
  // cells of each row blocked.
  std::vector<DWORD> factors;
  DWORD factor = 0;
  DWORD colourOp = 0, blend = 0, source = 0, destination = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_TEXTUREFACTOR) factor = call.args[1];
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_ALPHABLENDENABLE) blend = call.args[1];
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_SRCBLEND) source = call.args[1];
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_DESTBLEND) destination = call.args[1];
    if (call.method == "IDirect3DDevice9::SetTextureStageState" && call.args[0] == 0 &&
        call.args[1] == D3DTSS_COLOROP)
      colourOp = call.args[2];
    if (call.method != "IDirect3DDevice9::DrawIndexedPrimitive" || factors.size() >= 2 + 36) continue;
    factors.push_back(factor);
    if (factors.size() > 2) {
      EXPECT_EQ(colourOp, static_cast<DWORD>(D3DTOP_MODULATE));
      EXPECT_EQ(blend, static_cast<DWORD>(TRUE));
      EXPECT_EQ(source, static_cast<DWORD>(D3DBLEND_SRCALPHA));
      EXPECT_EQ(destination, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    }
  }
  ASSERT_EQ(factors.size(), 2u + 36u);
  for (int i = 0; i < 36; ++i) {
    const bool blocked = kFirstCell + i % kFootprintCells >= kFirstBlockedColumn;
    EXPECT_EQ(factors[2 + static_cast<std::size_t>(i)], blocked ? kInvalidCell : kValidCell) << i;
  }
  // The ghost's last draw took the player's colour for its whole model:
  // its diffuse colour (c6, the light's diffuse times the object's) in the
  // player's proportions at the ghost's opacity.
  float constants[4 * 9] = {};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetVertexShaderConstantF(0, constants, 9), D3D_OK);
  const float* diffuse = constants + 4 * 6;
  EXPECT_NEAR(diffuse[3], kGhostOpacity, 1e-6f);
  ASSERT_GT(diffuse[2], 0.0f);
  const float blue = static_cast<float>(0xE0) * kLightDiffuse[2];
  EXPECT_NEAR(diffuse[0] / diffuse[2], static_cast<float>(0x20) * kLightDiffuse[0] / blue, 1e-4f);
  EXPECT_NEAR(diffuse[1] / diffuse[2], static_cast<float>(0x50) * kLightDiffuse[1] / blue, 1e-4f);
  // The hut's own colours came back after the ghost.
  EXPECT_EQ(m_pHut->GetColors(), nullptr);
}

TEST_F(PlacementGlTest, TheSceneOnOpenGlMatchesItsReference) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  vorna_world_golden::UseOpenGlBackend();
  const SGoldenPicture picture = DrawScene(true);
  Release();
  vorna_world_golden::UseRecordingBackend();
  ASSERT_EQ(picture.width, static_cast<int>(kPlacementPixels));
  vorna_world_golden::ExpectMatchesReference(picture, "Placement256", "VORNA_PLACEMENT_GOLDEN_REMAKE");
}
