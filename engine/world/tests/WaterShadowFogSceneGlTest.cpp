// The ground's later passes in the frame's order on a 16 x 16-cell map at
// 128 x 128 pixels: a hut casting into the sun's shadow map (of shadow
// level 3, the shadow grey of intensity 0.5), the ground layer, a second
// hut as a full-light lit structure, the shadow and the fog of war laid
// over the ground, the lit structures' fog pass darkening the second hut
// by the fog of war, the first hut, then
// a pond of 5 x 5 cells with the water at a fixed time, the shadow and the
// fog over it. The fog of war has its three states by columns (0-6 in
// sight, 7-11 explored, 12-15 never seen); the first hut stands beside the
// pond so that its shadow falls on the ground and on the water, the second
// on explored ground. On OpenGL the 2.0 pixel-shader form is compared
// against a reference picture and both forms are probed; on the recording
// backend the calls of both are checked. Skipped without the OpenGL
// backend or a display.
//
// VORNA_FOGSCENE_GOLDEN_REMAKE=1 writes the reference picture instead of
// comparing (look at it before committing it).
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/FogShader.h"
#include "engine/world/ShadowMap.h"
#include "engine/world/StencilShadows.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/DrawnVisual.h"
#include "engine/world/tests/SceneFixtureFiles.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/grid/MapGrid.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/visual/W3Entity.h"

namespace {

constexpr LONG kSceneSide = 16;
constexpr UINT kScenePixels = 128;
constexpr LONG kPondX0 = 5, kPondX1 = 9, kPondY0 = 5, kPondY1 = 9;
constexpr LONG kExploredX0 = 7, kUnseenX0 = 12;

// The model text of path with "object-shading" added to its materials (the
// fog of war in a last stage).
std::string ObjectShadedText(const std::string& path) {
  std::string text = vorna_world_scene::ReadText(path);
  for (std::size_t at = text.find("\nmaterial "); at != std::string::npos; at = text.find("\nmaterial ", at + 1)) {
    const std::size_t end = text.find('\n', at + 1);
    if (end == std::string::npos) break;
    text.insert(end + 1, "object-shading\n");
  }
  return text;
}

// A hut standing at map (x, y), a lit structure or a plain building.
struct SHut {
  SHut(CW3Object* object, float x, float y, WORD flags) {
    instance.pObject = object;
    visual.m_Id.kind = 2;
    visual.m_Flags = flags;
    SW3EntityView& view = GiveDrawnView(visual, instance);
    view.Owner = 0;
    view.Colour = 0x00FFFFFFu;
    visual.m_Pos = {x, 0.0f, -y};
    visual.m_Centre = visual.m_Pos;
    visual.m_fRadius = 2.0f;
    D3DXMatrixTranslation(&visual.m_World, x, 0.0f, -y);
  }
  CW3ObjectInstance instance;
  CW3Entity visual;
};

class WaterShadowFogSceneGlTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    const std::string fixtures = std::string(VORNA_SOURCE_DIR) + "/engine/world/tests/fixtures/";
    const std::string hut = fixtures + "EntityHut.model.txt";
    m_Source.Put("Models\\EntityHut.gobj", vorna_world_scene::ModelBytes(hut));
    m_Source.Put("Models\\ShadedHut.gobj", vorna_world_scene::ModelTextBytes(ObjectShadedText(hut), hut));
    m_Source.Put("Models\\EntitySample.gtex", vorna_world_scene::PictureBytes(fixtures + "EntitySample.picture.txt"));
    m_Source.Put(kTerrainWaterBumpTexture, vorna_world_scene::SolidTga(0xFF80FF80u));        // normals straight up
    m_Source.Put(kTerrainWaterReflectionTexture, vorna_world_scene::SolidTga(0xFFA0C0E0u));  // a pale sky
  }
  void TearDown() override {
    Release();
    vorna_world_golden::UseRecordingBackend();
    XxxD3DNullConfigure(XxxD3DNullDefaultConfig());
    WorldRendererFixture::TearDown();
  }
  void Release() {
    m_Huts.clear();
    m_List.clear();
    m_pEntities.reset();
    m_pFogShader.reset();
    m_pShadow.reset();
    m_pTerrain.reset();
    m_pHut.reset();
    m_pLitHut.reset();
    vorna_world_golden::ReleaseTextures(m_apTextures);
    m_pMap.reset();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
  }

  // Flat ground of one layer, the pond's cells water at 0.05, and the
  // local player's sight and exploration by columns.
  void MakeMap() {
    m_pMap = std::make_unique<CMap>(kSceneSide, kSceneSide, nullptr);
    for (LONG y = 0; y <= kSceneSide; ++y) {
      for (LONG x = 0; x <= kSceneSide; ++x) {
        SMapVertex* v = m_pMap->GetVertex(x, y);
        v->fHeight = 0.0f;
        v->dwColor = 0x00808080u;
        v->dwAlpha = 0xFF000000u;
        PackNormal(Vec3{0.0f, 1.0f, 0.0f}, v->aNormal);
      }
    }
    for (LONG y = 0; y < kSceneSide; ++y) {
      for (LONG x = 0; x < kSceneSide; ++x) {
        SMapCellRecord* cell = m_pMap->GetCell(x, y);
        const bool pond = x >= kPondX0 && x <= kPondX1 && y >= kPondY0 && y <= kPondY1;
        cell->ucFlags = pond ? kTerrainCellWater : 0;
        cell->fValue = pond ? 0.05f : 0.0f;
        cell->wTexCount = 1;
        cell->aTex[0].pTexture = &m_Texture;
        for (int k = 0; k < 4; ++k) {
          cell->aTex[0].aCorner[k][0] = 255;
          cell->aTex[0].aCorner[k][1] = static_cast<BYTE>(k == 1 || k == 2 ? 255 : 0);
          cell->aTex[0].aCorner[k][2] = static_cast<BYTE>(k >= 2 ? 255 : 0);
        }
      }
    }
    m_pMap->m_PlayRect = SPlayableRect{0, 0, 2 * kSceneSide, 2 * kSceneSide};
    CMapGrid* grid = new CMapGrid(m_pMap.get());  // the map's from here on
    grid->InitPlayerViews(1u);
    CPlayerVisibilityLayer* view = grid->GetPlayerView(0);
    ASSERT_NE(view, nullptr);
    for (LONG y = 0; y < kSceneSide; ++y) {
      for (LONG x = 0; x < kUnseenX0; ++x) {
        view->SetExplored(x, y);
        if (x < kExploredX0) view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y))->ucLitCount = 1;
      }
    }
  }

  // The frame on the current backend: the picture (OpenGL) or nothing.
  // stencilVolumes: the shadow of shadow level 4's stencil volumes alone
  // (the map cast into stays white).
  SGoldenPicture DrawScene(bool pixelWater, bool readBack, bool stencilVolumes = false) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kScenePixels, kScenePixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    Set("gfx_UsePixelShader", pixelWater ? "1" : "0");
    m_pTerrain = std::make_unique<CTerrainRenderer>(m_pDevice);
    m_pTerrain->SetResourceSource(&m_Source);
    EXPECT_EQ(m_pTerrain->Init(nullptr, 0, pixelWater), XXX_OK);
    m_pTerrain->SetWaterTime(1000);
    m_apTextures[0] = vorna_world_scene::Checker(m_pDevice, 0xFF4C8A3Au, 0xFF3E7430u, 4);
    m_pTerrain->SetTextureResolver(
        [this](const STerrainTexture* t) -> CW3Texture* { return t == &m_Texture ? m_apTextures[0] : nullptr; });
    MakeMap();
    SWorldLightBlock light = {};
    SWorldLightSet material = {};
    for (int i = 0; i < 3; ++i) {
      light.ambient[i] = 0.5f;
      light.diffuse[i] = 0.7f;
      light.specular[i] = 0.3f;
      material.diffuse[i] = material.ambient[i] = material.specular[i] = 1.0f;
    }
    // The sun low in the west: shadows fall towards +x.
    light.direction[0] = 0.8f;
    light.direction[1] = -0.6f;
    material.power = 8.0f;
    m_pTerrain->SetLighting(light, material);

    const D3DXMATRIX view = vorna_world_scene::LookAt(D3DXVECTOR3(8.0f, 15.0f, -18.5f), D3DXVECTOR3(8.0f, 0.0f, -7.0f));
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.85f, 1.0f, 1.0f, 100.0f);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&m_ViewProjection, &view, &projection);
    m_Area = CVisibleArea{};
    m_Area.pMap = m_pMap.get();
    m_Area.iLastRow = kSceneSide - 1;
    m_Area.iLastX = kSceneSide - 1;
    m_Area.dwCellTotal = kSceneSide * kSceneSide;
    for (LONG y = 0; y < kSceneSide; ++y) {
      m_Area.aiSpans[y][0] = 0;
      m_Area.aiSpans[y][1] = kSceneSide - 1;
    }

    // The huts, the shadow map and the fog shader.
    m_pHut = std::make_unique<CW3Object>();
    EXPECT_EQ(m_pHut->Init(m_pDevice, &m_Source, "Models\\EntityHut.gobj", true, 1, false, nullptr), XXX_OK);
    m_pLitHut = std::make_unique<CW3Object>();
    EXPECT_EQ(m_pLitHut->Init(m_pDevice, &m_Source, "Models\\ShadedHut.gobj", true, 1, false, nullptr), XXX_OK);
    // Full light: the fog shader's pass darkens it after the fog of war.
    m_pLitHut->SetFullLight(true);
    m_Huts.push_back(std::make_unique<SHut>(m_pHut.get(), 2.0f, 7.0f, 0));
    m_Huts.push_back(std::make_unique<SHut>(m_pLitHut.get(), 9.5f, 12.5f, kW3DrawLitStructure));
    for (auto& hut : m_Huts) m_List.push_back(&hut->visual);
    m_pEntities = std::make_unique<CEntityRenderer>();
    m_pEntities->SetDrawList(&m_List);
    m_pShadow = std::make_unique<CShadowMap>(m_pDevice);
    // The map of shadow level 3.
    EXPECT_EQ(m_pShadow->Create(2048), XXX_OK);
    EXPECT_EQ(m_pShadow->Setup(8.0f, 0.0f, -8.0f, 24.0f, 24.0f, 30.0f, light.direction[0], light.direction[1],
                               light.direction[2], 0.5f),
              XXX_OK);
    m_pFogShader = std::make_unique<CFogShader>();
    EXPECT_EQ(m_pFogShader->Init(m_pDevice), XXX_OK);

    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Direction = {light.direction[0], light.direction[1], light.direction[2]};
    sun.Diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
    sun.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    m_pDevice->SetLight(0, &sun);
    m_pDevice->LightEnable(0, TRUE);

    EXPECT_EQ(m_pDevice->BeginFrame(0xFF000000u, nullptr, nullptr), XXX_OK);
    m_pTerrain->SetView(m_pMap.get(), &m_Area);
    EXPECT_EQ(m_pTerrain->UpdateFogOfWar(m_pMap.get(), SWorldView{}, 0, nullptr, true), XXX_OK);
    m_pTerrain->SetShadowMap(m_pShadow.get());
    SEntityFrame& frame = m_pEntities->Frame();
    frame.device = m_pDevice;
    frame.now = 0;
    frame.localPlayer = 0;
    frame.fogShader = m_pFogShader.get();
    frame.lightDirection = D3DXVECTOR3(light.direction[0], light.direction[1], light.direction[2]);
    // The shadow casters into the map.
    if (!stencilVolumes && XxxSucceeded(m_pShadow->BeginRender())) {
      EXPECT_TRUE(m_pEntities->DrawShadowCasters());
      EXPECT_EQ(m_pShadow->EndRender(), XXX_OK);
    }
    m_pEntities->UpdateShaderConstants();
    // What the entity passes bind: the terrain's fog of war.
    CFogOfWarTexture& fog = m_pTerrain->GetFogOfWar();
    m_FogBinding = SW3MapProvider{};
    if (fog.GetBoundTexture() != nullptr) {
      m_FogBinding.Matrix = D3DXMATRIX(fog.GetTextureMatrix());
      m_FogBinding.pTexture = fog.GetBoundTexture()->PeekD3DTexture();
      for (int stage = 0; stage < 2; ++stage) {
        m_FogBinding.adwStageStates[stage * 3 + 0] = D3DTOP_MODULATE;
        m_FogBinding.adwStageStates[stage * 3 + 1] = D3DTA_TEXTURE;
        m_FogBinding.adwStageStates[stage * 3 + 2] = D3DTA_CURRENT;
      }
      frame.fogBinding = &m_FogBinding;
    }

    // The ground, the huts, the shadow over the ground, the fog of war,
    // the huts' fog pass, the water with its shadow and the fog over it.
    EXPECT_EQ(m_pTerrain->DrawLayers(0), XXX_OK);
    m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pEntities->DrawLitStructures(0, 0);
    m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    if (stencilVolumes) {
      m_pEntities->UpdateShaderConstants();
      EXPECT_TRUE(DrawStencilShadows(m_pDevice, 0.5f, [this] { return m_pEntities->DrawShadowVolumes(); }));
    }
    m_pTerrain->ApplyShadowToTerrain();
    EXPECT_EQ(m_pTerrain->DrawFogOfWar(0, true, false), XXX_OK);
    EXPECT_EQ(m_pTerrain->DrawFogLayer(m_FogLayer, false), XXX_OK);
    m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pEntities->DrawLitStructures(1, 0);
    m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
    m_pEntities->DrawEntities(false, true);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
    EXPECT_EQ(m_pTerrain->DrawWater(0, true), XXX_OK);
    m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, FALSE);
    m_pTerrain->ApplyShadowToWater(true);
    EXPECT_EQ(m_pTerrain->DrawFogOfWar(0, true, true), XXX_OK);
    EXPECT_EQ(m_pTerrain->DrawFogLayer(m_FogLayer, true), XXX_OK);
    if (readBack) picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kScenePixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }

  // The picture's pixel (red, green, blue) where map (x, y) at the height
  // lands.
  struct SRgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
  };
  SRgb Probe(const SGoldenPicture& picture, float x, float y, float height = 0.05f) const {
    const D3DXVECTOR3 world(x, height, -y);
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &world, &m_ViewProjection);
    const int px = static_cast<int>((clip.x + 1.0f) * 0.5f * kScenePixels);
    const int py = static_cast<int>((1.0f - clip.y) * 0.5f * kScenePixels);
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
      ADD_FAILURE() << "(" << x << ", " << y << ") lies off the picture";
      return SRgb{0, 0, 0};
    }
    const unsigned char* p = &picture.bgra[4 * (static_cast<std::size_t>(py) * picture.width + px)];
    const SRgb rgb{p[2], p[1], p[0]};
    return rgb;
  }

  SGoldenPicture DrawOnOpenGl(bool pixelWater, bool stencilVolumes = false) {
    vorna_world_golden::UseOpenGlBackend();
    SGoldenPicture picture = DrawScene(pixelWater, true, stencilVolumes);
    Release();
    vorna_world_golden::UseRecordingBackend();
    return picture;
  }

  CObjectFileSource m_Source;
  std::unique_ptr<CTerrainRenderer> m_pTerrain;
  std::unique_ptr<CShadowMap> m_pShadow;
  std::unique_ptr<CFogShader> m_pFogShader;
  std::unique_ptr<CEntityRenderer> m_pEntities;
  std::unique_ptr<CW3Object> m_pHut;
  std::unique_ptr<CW3Object> m_pLitHut;
  std::vector<std::unique_ptr<SHut>> m_Huts;
  std::vector<CW3Entity*> m_List;
  std::unique_ptr<CMap> m_pMap;
  CVisibleArea m_Area;
  SW3MapProvider m_FogBinding;
  // The map's fog layer over the ground and the water after the fog of
  // war (colour 0: none).
  SWorldFogRecord m_FogLayer;
  D3DXMATRIX m_ViewProjection;
  STerrainTexture m_Texture;
  CW3Texture* m_apTextures[1] = {};
};

}  // namespace


// On the recording backend, with the 2.0 pixel shaders and with none: the
// three shadow casters (the hut's meshes) into the shadow map, the ground
// layer, the lit hut (its three meshes in the two passes of its material,
// without the fog of war on its last stage, 2), the shadow and the fog
// of war over the 256 cells, the lit hut's fog pass (its three meshes once
// more with the fog texture, its own materials not again), the plain hut,
// then the pond's 25 cells three times: the water (the 2.0 pair, or the
// fixed stages without a pixel shader), its shadow and its fog.
TEST_F(WaterShadowFogSceneGlTest, TheScenesCallsOnTheRecordingBackend) {
  for (const bool pixelWater : {true, false}) {
    SCOPED_TRACE(pixelWater ? "pixel shaders" : "fixed stages");
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.PixelShaderVersion = pixelWater ? D3DPS_VERSION(2, 0) : D3DPS_VERSION(0, 0);
    XxxD3DNullConfigure(config);
    XxxD3DNullClearCalls();
    DrawScene(pixelWater, false);
    ASSERT_NE(m_pDevice, nullptr);
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    const DWORD layer = XxxD3DNullObjectId(m_apTextures[0]->GetD3DTexture(0));
    const DWORD shadow = XxxD3DNullObjectId(m_pShadow->GetTexture());
    const DWORD fog = XxxD3DNullObjectId(m_pTerrain->GetFogOfWar().GetBoundTexture()->PeekD3DTexture());
    ASSERT_NE(shadow, 0u);
    ASSERT_NE(fog, 0u);
    struct SDraw {
      UINT primitives;
      DWORD texture0, fogStage;  // the texture of stage 0; of stage 2 (the hut's fog) or 0
    };
    const std::vector<SDraw> expected = {
        {12, 0, 0},     {12, 0, 0},     {4, 0, 0},                                              // casters
        {512, layer, 0},                                                                        // ground
        {12, 0, 0},     {12, 0, 0},     {12, 0, 0},    {12, 0, 0},   {4, 0, 0},   {4, 0, 0},   // lit hut
        {512, shadow, 0}, {512, fog, 0},                                                        // shadow, fog
        {12, fog, 0},   {12, fog, 0},   {4, fog, 0},                                            // its fog pass
        {12, 0, 0},     {12, 0, 0},     {12, 0, 0},    {12, 0, 0},   {4, 0, 0},   {4, 0, 0},   // plain hut
        {50, 0, 0},     {50, 0, 0},     {50, fog, 0}};                                          // water
    ASSERT_EQ(draws.size(), expected.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(draws[i].method, "DrawIndexedPrimitive");
      EXPECT_EQ(draws[i].primitiveCount, expected[i].primitives);
      if (expected[i].texture0 != 0) EXPECT_EQ(draws[i].textures[0], expected[i].texture0);
      if (i >= 4 && i < 21) EXPECT_EQ(draws[i].textures[2], expected[i].fogStage);
    }
    // The water: the 2.0 pair with the shadow on stage 1, or no pixel
    // shader and the shadow on stage 0.
    const SXxxD3DDraw& water = draws[21];
    const SXxxD3DDraw& waterShadow = draws[22];
    if (pixelWater) {
      EXPECT_NE(water.pixelShader, 0u);
      EXPECT_NE(waterShadow.pixelShader, 0u);
      EXPECT_EQ(waterShadow.textures[1], shadow);
    } else {
      EXPECT_EQ(water.pixelShader, 0u);
      EXPECT_EQ(waterShadow.pixelShader, 0u);
      EXPECT_EQ(waterShadow.textures[0], shadow);
    }
    for (std::size_t i = 0; i < draws.size(); ++i) {
      if (i != 21 && i != 22) EXPECT_EQ(draws[i].pixelShader, 0u) << i;
    }
    Release();
  }
}

// On OpenGL: the 2.0 form against its reference picture; in both forms the
// water is bluish, explored ground darker than ground in sight and land
// never seen black, the hut's shadow grey on the ground and on the water,
// and the lit hut darker on explored land, yet red.
TEST_F(WaterShadowFogSceneGlTest, TheSceneOnOpenGlMatchesItsReferenceAndItsProbes) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  for (const bool pixelWater : {false, true}) {
    SCOPED_TRACE(pixelWater ? "pixel shaders" : "fixed stages");
    const SGoldenPicture picture = DrawOnOpenGl(pixelWater);
    ASSERT_EQ(picture.width, static_cast<int>(kScenePixels));
    const SRgb water = Probe(picture, 6.5f, 8.8f);
    EXPECT_GT(water.b, water.r + 8);
    EXPECT_GT(water.b, water.g);
    const SRgb inSight = Probe(picture, 1.5f, 11.0f);
    const SRgb explored = Probe(picture, 9.5f, 2.5f);
    const SRgb unseen = Probe(picture, 14.0f, 5.0f);
    EXPECT_LT(explored.Sum() * 10, inSight.Sum() * 8);
    EXPECT_LT(unseen.Sum(), 12);
    // The shadow is the map's grey of intensity 0.5: darker than the lit
    // ground and water beside it, not black.
    const SRgb groundShadow = Probe(picture, 4.3f, 6.5f);
    const SRgb ground = Probe(picture, 4.3f, 10.5f);
    EXPECT_LT(groundShadow.Sum() * 10, ground.Sum() * 7);
    EXPECT_GT(groundShadow.Sum() * 10, ground.Sum() * 3);
    const SRgb waterShadow = Probe(picture, 5.4f, 6.5f);
    EXPECT_LT(waterShadow.Sum() * 10, water.Sum() * 7);
    EXPECT_GT(waterShadow.Sum() * 10, water.Sum() * 3);
    // The roofs: the full-light hut on explored land darkened once by the
    // fog of war, still red (darkened twice it came out a dull grey).
    const SRgb roof = Probe(picture, 2.0f, 7.9f, 2.0f);
    const SRgb litRoof = Probe(picture, 9.5f, 13.4f, 2.0f);
    EXPECT_GT(roof.r, roof.g + 40);
    EXPECT_GT(litRoof.r, litRoof.g + 40);
    EXPECT_LT(litRoof.r * 10, roof.r * 8);
    EXPECT_GT(litRoof.r * 10, roof.r * 4);
    if (pixelWater) vorna_world_golden::ExpectMatchesReference(picture, "FogScene128", "VORNA_FOGSCENE_GOLDEN_REMAKE");
  }
}

// Shadow level 4 on OpenGL: the hut's stencil volume toward the sun,
// counted into the stencil and darkened by the black quad of alpha 0.5,
// gives its shadow on the ground by itself (the shadow map stays white):
// half as dark as the lit ground beside it, and no darker away from it.
TEST_F(WaterShadowFogSceneGlTest, TheStencilVolumesOfLevelFourShadeTheGroundBehindTheHut) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  const SGoldenPicture picture = DrawOnOpenGl(false, true);
  ASSERT_EQ(picture.width, static_cast<int>(kScenePixels));
  const SRgb groundShadow = Probe(picture, 4.3f, 6.5f);
  const SRgb ground = Probe(picture, 4.3f, 10.5f);
  const SRgb beside = Probe(picture, 1.5f, 11.0f);
  EXPECT_LT(groundShadow.Sum() * 10, ground.Sum() * 7);
  EXPECT_GT(groundShadow.Sum() * 10, ground.Sum() * 3);
  EXPECT_GT(beside.Sum() * 10, ground.Sum() * 8);
}

// A distance fog layer of the map on OpenGL, laid after the fog of war on
// the ground and on the water: the far ground takes on its grey-blue, the
// near ground stays as it was, and the huts keep every pixel of their
// roofs, since the layer lies on the ground cells alone and the huts stand
// before them.
TEST_F(WaterShadowFogSceneGlTest, AFogLayerGreysTheFarGroundAndLeavesTheHutsRed) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  const SGoldenPicture clear = DrawOnOpenGl(true);
  m_FogLayer.start = 14.0f;
  m_FogLayer.end = 40.0f;
  m_FogLayer.colour = 0xFFC0D0E0u;
  const SGoldenPicture fogged = DrawOnOpenGl(true);
  // VORNA_FOGLAYER_PICTURE=<path.tga> keeps the fogged picture to look at.
  if (const char* out = std::getenv("VORNA_FOGLAYER_PICTURE")) GoldenWriteTga(out, fogged, false);
  ASSERT_EQ(fogged.width, static_cast<int>(kScenePixels));
  const SRgb farClear = Probe(clear, 4.0f, 2.0f, 0.0f);
  const SRgb farFogged = Probe(fogged, 4.0f, 2.0f, 0.0f);
  const SRgb nearClear = Probe(clear, 1.5f, 14.0f, 0.0f);
  const SRgb nearFogged = Probe(fogged, 1.5f, 14.0f, 0.0f);
  EXPECT_GT(farFogged.b, farClear.b + 30);
  EXPECT_GT(farFogged.b - farClear.b, nearFogged.b - nearClear.b);
  const SRgb roof = Probe(fogged, 2.0f, 7.9f, 2.0f);
  const SRgb litRoof = Probe(fogged, 9.5f, 13.4f, 2.0f);
  const SRgb roofClear = Probe(clear, 2.0f, 7.9f, 2.0f);
  const SRgb litRoofClear = Probe(clear, 9.5f, 13.4f, 2.0f);
  EXPECT_EQ(roof.Sum(), roofClear.Sum());
  EXPECT_EQ(litRoof.Sum(), litRoofClear.Sum());
  EXPECT_GT(litRoof.r, litRoof.g + 40);
}
