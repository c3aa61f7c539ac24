// The entity passes drawn by the OpenGL backend at 256 x 256 against a
// reference picture, and the same frame's calls on the recording backend.
// The scene, on a flat 16 x 16-cell map seen from a fixed camera: a hut, a
// pine with a sway bone bent by the wind at a fixed game time, the local
// player's soldier with a green ring and an enemy soldier with a red ring
// (both selected, with blob shadows and hit-point bars), and a third
// soldier behind the hut shown as its owner's silhouette. The models and
// the colour picture are the model and picture texts of fixtures/, the
// marks and bars the sample pictures of data/gui/other. Skipped without
// the OpenGL backend or a display.
//
// VORNA_ENTITY_GOLDEN_REMAKE=1 writes the reference picture instead of
// comparing (look at it before committing it).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/tests/DrawnVisual.h"
#include "engine/world/tests/SceneFixtureFiles.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/visual/W3Entity.h"

namespace {

constexpr LONG kEntityMapSide = 16;
constexpr UINT kEntityPixels = 256;
constexpr DWORD kEntitySceneTime = 1700;

using vorna_world_scene::ModelBytes;
using vorna_world_scene::PictureBytes;

// One visual entity of the scene standing at map (x, y).
struct SSceneVisual {
  SSceneVisual(CW3Object* object, BYTE kind, BYTE owner, float x, float y, float radius) {
    instance.pObject = object;
    visual.m_Id.kind = static_cast<signed char>(kind);
    SW3EntityView& view = GiveDrawnView(visual, instance);
    view.Owner = owner;
    view.Colour = 0x00FFFFFFu;
    visual.m_Pos = {x, 0.0f, -y};
    visual.m_Centre = visual.m_Pos;
    visual.m_fRadius = radius;
    D3DXMatrixTranslation(&visual.m_World, x, 0.0f, -y);
  }
  CW3ObjectInstance instance;
  CW3Entity visual;
};

class EntityRendererGlTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    ResetPlayerRecords();
    g_aPlayerRecords[0].aucRelations[1] = kRelationEnemy;
    g_aPlayerRecords[0].aucRelations[2] = kRelationEnemy;
    Set("gfx_DrawHiddenEntities", "1");
    const std::string fixtures = std::string(VORNA_SOURCE_DIR) + "/engine/world/tests/fixtures/";
    for (const char* name : {"EntityUnit", "EntityHut", "EntityPine"}) {
      m_Source.Put(std::string("Models\\") + name + ".gobj", ModelBytes(fixtures + name + ".model.txt"));
    }
    m_Source.Put("Models\\EntitySample.gtex", PictureBytes(fixtures + "EntitySample.picture.txt"));
    const std::string pictures = std::string(VORNA_SOURCE_DIR) + "/data/gui/other/";
    for (const char* size : {"256", "128", "64"}) {
      for (const char* frame : {"000", "001", "002"}) {
        const std::string name = std::string("sm_") + size + "_" + frame + ".gtex";
        m_Source.Put("gui\\other\\" + name, PictureBytes(pictures + name + ".picture.txt"));
      }
    }
    for (const char* race : {"human", "beast"}) {
      for (int i = 1; i <= 4; ++i) {
        const std::string name = std::string(race) + "_" + std::to_string(i);
        m_Source.Put("gui\\other\\rank\\" + name + ".tga", PictureBytes(pictures + "rank/" + name + ".picture.txt"));
      }
    }
    m_Source.Put(kEntityBarTextureName, PictureBytes(pictures + "entity2d.picture.txt"));
    m_Type.fInfoLineWidth = 120.0f;
    m_Type.fInfoLinePosDist = -2.0f;
  }
  void TearDown() override {
    Release();
    ResetPlayerRecords();
    WorldRendererFixture::TearDown();
  }
  void Release() {
    m_Visuals.clear();
    if (m_pEntities != nullptr) m_pEntities->ReleaseTextures();
    m_pEntities.reset();
    m_pDecals.reset();
    m_Objects.clear();
    m_pMap.reset();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
  }

  CW3Object* Object(const char* name) {
    auto object = std::make_unique<CW3Object>();
    EXPECT_EQ(object->Init(m_pDevice, &m_Source, name, true, 1, false, nullptr), XXX_OK) << name;
    m_Objects.push_back(std::move(object));
    return m_Objects.back().get();
  }
  SSceneVisual* Place(CW3Object* object, BYTE kind, BYTE owner, float x, float y, float radius) {
    m_Visuals.push_back(std::make_unique<SSceneVisual>(object, kind, owner, x, y, radius));
    m_List.push_back(&m_Visuals.back()->visual);
    return m_Visuals.back().get();
  }

  // The frame on the current backend: the picture (OpenGL) or nothing.
  SGoldenPicture DrawScene(bool readBack) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kEntityPixels, kEntityPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    EXPECT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    m_pMap = std::make_unique<CMap>(kEntityMapSide, kEntityMapSide, nullptr);
    m_pEntities = std::make_unique<CEntityRenderer>();
    EXPECT_EQ(m_pEntities->LoadTextures(m_pDevice, &m_Source), XXX_OK);

    CW3Object* unit = Object("Models\\EntityUnit.gobj");
    CW3Object* hut = Object("Models\\EntityHut.gobj");
    CW3Object* pine = Object("Models\\EntityPine.gobj");
    m_List.clear();
    Place(hut, 2, 0, 8.0f, 8.0f, 2.0f);
    Place(pine, 4, 15, 11.5f, 7.0f, 1.0f);
    SSceneVisual* own = Place(unit, 1, 0, 5.5f, 11.0f, 1.2f);
    SSceneVisual* enemy = Place(unit, 1, 1, 10.0f, 11.5f, 1.2f);
    SSceneVisual* hidden = Place(unit, 1, 2, 8.0f, 6.5f, 1.2f);
    hidden->visual.m_Flags = kW3DrawUnitPassAlways;
    own->visual.SetSelectedBy(0);
    enemy->visual.SetSelectedBy(0);
    enemy->visual.m_Views[0].Colour = 0x00FFC0C0u;
    // The hidden soldier stands for a unit whose slot is free (no server
    // entity): its silhouette is drawn without one.
    hidden->visual.m_Views[0].Colour = 0x00C0C0FFu;

    // From (8, 10, -21) towards (8, 0, -8): moved, then tipped down.
    D3DXMATRIX move, tip, view;
    D3DXMatrixTranslation(&move, -8.0f, -10.0f, 21.0f);
    const float pitch = std::atan2(10.0f, 13.0f);
    D3DXMatrixRotationX(&tip, -pitch);
    D3DXMatrixMultiply(&view, &move, &tip);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 1.0f, 100.0f);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {-0.5f, -0.8f, 0.4f};
    light.Diffuse = {0.8f, 0.8f, 0.75f, 1.0f};
    light.Ambient = {0.45f, 0.45f, 0.5f, 1.0f};
    light.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    m_pDevice->SetLight(0, &light);
    m_pDevice->LightEnable(0, TRUE);

    SEntityFrame& frame = m_pEntities->Frame();
    frame.decals = m_pDecals.get();
    frame.now = kEntitySceneTime;
    frame.localPlayer = 0;
    frame.cameraDirection = D3DXVECTOR3(0.0f, -std::sin(pitch), std::cos(pitch));
    // A breeze along x: the crown leans by about a tenth of a turn.
    m_Wind.direction = 0.0f;
    m_Wind.phase = 0.0f;
    for (int i = 0; i < 4; ++i) {
      m_Wind.bones[i].amplitude = 0.08f;
      m_Wind.bones[i].periodMs = 2400;
      m_Wind.bones[i].biasPhase = 0.05f;
      m_Wind.bones[i].positionFrequency = 0.3f;
    }
    frame.wind = &m_Wind;
    m_pEntities->SetDrawList(&m_List);

    EXPECT_EQ(m_pDevice->BeginFrame(0xFF4A6A34u, nullptr, nullptr), XXX_OK);
    // The ground marks: blob shadows in the ground pass, then the rings.
    m_pDevice->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pDecals->BeginFrame(m_pMap.get(), {0.0f, 0.0f, kEntityMapSide - 1.0f, kEntityMapSide - 1.0f});
    m_pEntities->SetGroundPass(true);
    m_pEntities->DrawBlobShadows();
    m_pEntities->SetGroundPass(false);
    m_pEntities->DrawSelectionMarks(false);

    // The models: buildings and scenery, then the units, marking the stencil.
    m_pDevice->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
    m_pEntities->DrawEntities(false, true);
    m_pEntities->DrawEntities(true, false);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);

    // The silhouettes of what stands behind: the stencil takes the owner's
    // number where a unit lies behind what was drawn (the frame's structure
    // marks stand in as the whole screen here), then the fill colours them.
    m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILMASK, 0x40);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0x3E);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    m_pDevice->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_pEntities->DrawHiddenSilhouettes();
    m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
    D3DCOLOR colours[kSilhouettePlayers] = {};
    BYTE numbers[kSilhouettePlayers] = {};
    for (int i = 0; i < kSilhouettePlayers; ++i) {
      numbers[i] = static_cast<BYTE>(i);
      colours[i] = 0xFF808080u;
    }
    colours[2] = 0xFF3060FFu;
    EXPECT_EQ(FillSilhouettes(m_pDevice, colours, numbers), XXX_OK);

    // The bars over the two selected soldiers.
    SEntity ownRecord{};
    ownRecord.fMaxHp = 100.0f;
    ownRecord.fHp = 70.0f;
    ownRecord.pType = &m_Type;
    SEntity enemyRecord{};
    enemyRecord.fMaxHp = 100.0f;
    enemyRecord.fHp = 35.0f;
    enemyRecord.pType = &m_Type;
    for (auto [visual, record] : {std::pair{own, &ownRecord}, std::pair{enemy, &enemyRecord}}) {
      SEntityVisual v;
      EXPECT_TRUE(ReadEntityVisual(visual->visual, 0, &v));
      v.server = record;
      v.overlay = 1;
      EXPECT_EQ(m_pEntities->DrawStatusBars(v), 3);
    }

    if (readBack) picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kEntityPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }

  CObjectFileSource m_Source;
  SEntityType m_Type;
  SSwayWaveSet m_Wind;
  std::unique_ptr<CGroundDecalRenderer> m_pDecals;
  std::unique_ptr<CMap> m_pMap;
  std::unique_ptr<CEntityRenderer> m_pEntities;
  std::vector<std::unique_ptr<CW3Object>> m_Objects;
  std::vector<std::unique_ptr<SSceneVisual>> m_Visuals;
  std::vector<CW3Entity*> m_List;
};

}  // namespace

TEST_F(EntityRendererGlTest, TheSceneOnTheRecordingBackend) {
  XxxD3DNullClearCalls();
  DrawScene(false);
  std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  // Three blob shadows and two rings on the ground first, from the mark
  // texture of sizes above 1 up to 4 (frames 2 and 0).
  ASSERT_GE(draws.size(), 5u);
  IDirect3DTexture9* blob = m_pEntities->GetMarkTexture(1)->GetD3DTexture(2);
  IDirect3DTexture9* ring = m_pEntities->GetMarkTexture(1)->GetD3DTexture(0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(draws[i].textures[0], XxxD3DNullObjectId(blob)) << i;
  for (int i = 3; i < 5; ++i) EXPECT_EQ(draws[i].textures[0], XxxD3DNullObjectId(ring)) << i;
  // Then the models, each mesh in the object's two passes of a textured
  // material: the hut's three meshes and the pine's three (unit pass 0),
  // the three soldiers' four each (unit pass 1); the hidden soldier's four
  // meshes in its plain-colour draw for the silhouette; the twelve players'
  // fills; and the two soldiers' bars, one batch of three quads each.
  const size_t models = 2u * (3u + 3u + 3u * 4u);
  ASSERT_EQ(draws.size(), 5u + models + 4u + 12u + 2u);
  for (size_t i = 5 + models; i < 5 + models + 4; ++i) {
    EXPECT_EQ(draws[i].textures[0], 0u) << i;
    EXPECT_NE(draws[i].vertexShader, draws[5].vertexShader) << i;
  }
  for (size_t i = draws.size() - 2; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i].primitiveCount, 2u * 3u);
    EXPECT_EQ(draws[i].textures[0], XxxD3DNullObjectId(m_pEntities->GetBarTexture()->GetD3DTexture(0)));
  }
}

TEST_F(EntityRendererGlTest, TheSceneOnOpenGlMatchesItsReference) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  vorna_world_golden::UseOpenGlBackend();
  const SGoldenPicture picture = DrawScene(true);
  Release();
  vorna_world_golden::UseRecordingBackend();
  ASSERT_EQ(picture.width, static_cast<int>(kEntityPixels));
  vorna_world_golden::ExpectMatchesReference(picture, "EntityScene256", "VORNA_ENTITY_GOLDEN_REMAKE");
}
