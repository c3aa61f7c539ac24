// The entity passes over a row of visual entities on the recording device:
// which pass draws which model, counted by a draw observer on each model,
// and what a drawn part hands to its object and the device.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/tests/GobjSamples.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/world/tests/DrawnVisual.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/W3Config.h"
#include "files/Console.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "particles/effect/ParticleEffect.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/visual/W3EntityDummy.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace {

// Counts the draws of one object (each draw tells its world matrix once)
// and lets a test look at the object and the device while it draws.
class CCountingObserver : public IW3DrawObserver {
 public:
  void OnNodeMatrix(int, const SW3NodeTrack&, D3DXMATRIX*, LONG) override {}
  bool OnMesh(LONG, const CW3Mesh&) override {
    ++meshes;
    if (atMesh) atMesh();
    return true;
  }
  void OnMeshDone(LONG, const CW3Mesh&) override {}
  void OnBegin(CW3Object*) override {}
  void OnFrame(LONG) override {}
  void OnWorldMatrix(const D3DMATRIX& world) override {
    ++draws;
    last = D3DXMATRIX(world);
    if (atDraw) atDraw();
  }
  int draws = 0;
  D3DXMATRIX last;
  int meshes = 0;
  std::function<void()> atDraw;
  std::function<void()> atMesh;
};

// Remembers the decals asked for.
class CDecalLog : public CGroundDecalRenderer {
 public:
  DWORD DrawDecal(float x, float y, float z, float width, float depth, int kind, D3DCOLOR colour, float,
                  const float*) override {
    decals.push_back({x, y, z, width, depth, kind, colour});
    return 0;
  }
  struct SDecal {
    float x, y, z, width, depth;
    int kind;
    D3DCOLOR colour;
  };
  std::vector<SDecal> decals;
};

// Which pass told of which entity.
class CPassLog : public IEntityDrawListener {
 public:
  void OnEntityPart(EEntityPass pass, const CW3Entity* entity, const CW3Object*) override {
    seen.emplace_back(pass, entity);
  }
  int Count(EEntityPass pass, const CW3Entity* entity) const {
    int n = 0;
    for (const auto& s : seen) n += s.first == pass && s.second == entity ? 1 : 0;
    return n;
  }
  std::vector<std::pair<EEntityPass, const CW3Entity*>> seen;
};

// One visual entity with a model of its own.
struct SModelVisual {
  SModelVisual(CW3Device* device, BYTE kind, WORD flags, bool visible, bool flying, bool parity, bool transparent,
               const char* node = nullptr) {
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = 2;
    if (node != nullptr) {
      SW3NodeTrack track;
      track.strName = node;
      SW3NodeKey key;
      key.vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
      key.qRotation.w = 1.0f;
      track.Keys = {key, key};
      animations[0].NodeTracks = {track};
    }
    EXPECT_EQ(object.InitFromModel(device, nullptr, "entity model", gobj_samples::SampleModel(), animations, false, 0, nullptr),
              XXX_OK);
    object.SetTransparent(transparent);
    object.SetObserver(&counter);
    visual.m_Id.kind = static_cast<signed char>(kind);
    visual.m_Flags = flags;
    SW3EntityView& view = GiveDrawnView(visual, instance);
    view.bVisible = visible ? 1 : 0;
    view.Layer = flying ? 1 : 0;
    view.DrawFlags = parity ? 4 : 0;
    view.Colour = 0x00102030;
    D3DXMatrixIdentity(&visual.m_World);
  }
  CW3Object object;
  CW3ObjectInstance instance{&object, 0};
  CCountingObserver counter;
  CW3Entity visual;
};

class EntityPassesTest : public W3ObjectFixture {
 protected:
  void SetUp() override {
    W3ObjectFixture::SetUp();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
    m_Renderer.Frame().device = m_pDevice;
    m_Renderer.Frame().decals = &m_Decals;
    m_Renderer.SetDrawList(&m_List);
    m_Renderer.SetListener(&m_Log);
    ResetPlayerRecords();
  }
  void TearDown() override {
    ResetPlayerRecords();
    m_Renderer.ReleaseTextures();
    for (auto& v : m_Visuals) v->visual.m_Attachments.DeleteAll();
    m_Visuals.clear();
    m_Parts.clear();
    g_W3Config.Reset();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    W3ObjectFixture::TearDown();
  }
  SModelVisual* Add(BYTE kind, WORD flags, bool visible = true, bool flying = false, bool parity = false,
                    bool transparent = false) {
    m_Visuals.push_back(std::make_unique<SModelVisual>(m_pDevice, kind, flags, visible, flying, parity, transparent));
    m_List.push_back(&m_Visuals.back()->visual);
    return m_Visuals.back().get();
  }
  // An attachment of a model of its own on owner, of the flags and type,
  // at the local matrix (null: the identity).
  SModelVisual* AttachModel(SModelVisual* owner, DWORD flags, const SW3AttachmentType* type,
                            const D3DXMATRIX* local = nullptr) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_Parts.push_back(std::make_unique<SModelVisual>(m_pDevice, kEdKindUnit, 0, true, false, false, false));
    owner->visual.NewAttachment(&m_Parts.back()->instance, 0, flags, local != nullptr ? local : &identity)->pType = type;
    return m_Parts.back().get();
  }
  void Set(const char* name, const char* text) {
    ASSERT_EQ(g_pConsole->SetVariableText(g_pConsole->FindVariable(name), text), 0u);
  }

  CEntityRenderer m_Renderer;
  CPassLog m_Log;
  CDecalLog m_Decals;
  std::vector<CW3Entity*> m_List;
  std::vector<std::unique_ptr<SModelVisual>> m_Visuals;
  std::vector<std::unique_ptr<SModelVisual>> m_Parts;
};

}  // namespace

TEST_F(EntityPassesTest, ThePassesDrawTheModelsTheirFiltersTake) {
  struct SRow {
    const char* name;
    BYTE kind;
    WORD flags;
    bool visible, flying, parity, transparent;
    // Draws in: unit pass 0 / 1 with the parity argument false and true,
    // the transparent pass with it false and true. The entity's own parity
    // bit does not choose between the calls of these passes.
    int unit0[2], unit1[2], transparentPass[2];
  };
  const SRow rows[] = {
      {"building", 2, 0, true, false, false, false, {0, 1}, {0, 0}, {0, 0}},
      {"building of parity", 2, 0, true, false, true, false, {0, 1}, {0, 0}, {0, 0}},
      {"unit", 1, 0, true, false, false, false, {0, 0}, {1, 1}, {0, 0}},
      {"hidden unit", 1, 0, false, false, false, false, {0, 0}, {0, 0}, {0, 0}},
      {"not drawn", 1, kW3DrawNotDrawn, true, false, false, false, {0, 0}, {1, 1}, {0, 0}},
      {"lit structure", 2, kW3DrawLitStructure, true, false, false, false, {0, 0}, {0, 0}, {0, 0}},
      {"footprint object", 2, kW3DrawFootprintObject, true, false, false, false, {0, 0}, {0, 0}, {0, 0}},
      {"scenery always in the unit pass", 4, kW3DrawUnitPassAlways, true, false, false, false, {0, 0}, {1, 1}, {0, 0}},
      {"flying unit", 1, 0, true, true, false, false, {0, 0}, {0, 0}, {0, 1}},
      {"transparent scenery", 4, 0, true, false, false, true, {0, 0}, {0, 0}, {0, 1}},
      {"transparent scenery of parity", 4, 0, true, false, true, true, {0, 0}, {0, 0}, {0, 1}},
  };
  std::vector<SModelVisual*> visuals;
  for (const SRow& r : rows) visuals.push_back(Add(r.kind, r.flags, r.visible, r.flying, r.parity, r.transparent));

  auto expectDraws = [&](const char* what, auto&& run, auto pick) {
    for (SModelVisual* v : visuals) v->counter.draws = 0;
    run();
    for (size_t i = 0; i < visuals.size(); ++i) {
      EXPECT_EQ(visuals[i]->counter.draws, pick(rows[i])) << what << ": " << rows[i].name;
    }
  };
  for (int parity = 0; parity < 2; ++parity) {
    expectDraws("unit pass 0", [&] { m_Renderer.DrawEntities(false, parity != 0); },
                [&](const SRow& r) { return r.unit0[parity]; });
    expectDraws("unit pass 1", [&] { m_Renderer.DrawEntities(true, parity != 0); },
                [&](const SRow& r) { return r.unit1[parity]; });
    expectDraws("transparent", [&] { m_Renderer.DrawTransparentEntities(parity != 0); },
                [&](const SRow& r) { return r.transparentPass[parity]; });
  }
  // The ground pass draws only models that carry effect systems: none here.
  m_Renderer.SetGroundPass(true);
  for (int parity = 0; parity < 2; ++parity) {
    expectDraws("ground pass", [&] {
      m_Renderer.DrawEntities(false, parity != 0);
      m_Renderer.DrawEntities(true, parity != 0);
      m_Renderer.DrawTransparentEntities(parity != 0);
      m_Renderer.DrawAttachments(parity != 0);
    }, [](const SRow&) { return 0; });
  }
}

namespace {

// The visual record of a part drawn by hand.
SEntityVisual PartVisual(SModelVisual* m, BYTE kind, float opacity, float light, BYTE lightMode) {
  SEntityVisual v;
  EXPECT_TRUE(ReadEntityVisual(m->visual, 0, &v));
  v.kind = kind;
  v.opacity = opacity;
  v.lightFactor = light;
  v.lightMode = lightMode;
  return v;
}

D3DLIGHT9 WhiteLight() {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0.0f, -1.0f, 0.0f};
  light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  return light;
}

}  // namespace

TEST_F(EntityPassesTest, APartDrawsWithItsLightFactorAndOpacityOrNotAtAll) {
  m_Renderer.Frame().unitLightFactor = 0.8f;
  m_Renderer.Frame().otherLightFactor = 0.25f;
  const struct {
    const char* name;
    BYTE kind;
    float opacity, light;
    bool fullLight;
    BYTE lightMode;
    bool draws;
    float brightness;
  } cases[] = {
      {"opacity 0", 1, 0.0f, 1.0f, false, 0, false, 0.0f},
      {"light factor 0", 1, 1.0f, 0.0f, false, 0, false, 0.0f},
      {"unit", 1, 0.5f, 0.5f, false, 0, true, 0.4f},
      {"building", 2, 1.0f, 0.5f, false, 1, true, 0.125f},
      {"scenery", 4, 1.0f, 0.5f, false, 3, true, 0.125f},
      {"light mode 2 keeps the visual's factor", 1, 1.0f, 0.5f, false, 2, true, 0.5f},
      {"full light takes 1.0", 2, 1.0f, 0.0f, true, 0, true, 0.25f},
  };
  for (const auto& c : cases) {
    SModelVisual* m = Add(c.kind, 0);
    m->object.SetFullLight(c.fullLight);
    float brightness = -1.0f, alpha = -1.0f;
    m->counter.atDraw = [&] {
      brightness = m->object.GetObjectColours().afDiffuse[0];
      alpha = m->object.GetObjectColours().afDiffuse[3];
    };
    const SEntityVisual v = PartVisual(m, c.kind, c.opacity, c.light, c.lightMode);
    EXPECT_EQ(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, true),
              c.draws)
        << c.name;
    EXPECT_EQ(m->counter.draws, c.draws ? 1 : 0) << c.name;
    if (!c.draws) continue;
    EXPECT_FLOAT_EQ(brightness, c.brightness) << c.name;
    EXPECT_FLOAT_EQ(alpha, c.opacity) << c.name;
  }
}

TEST_F(EntityPassesTest, AFlashingPartGetsWhiteFogAndTheDeviceFogTurnsWhiteAndBack) {
  m_Renderer.Frame().fog.fStart = 10.0f;
  m_Renderer.Frame().fog.fEnd = 50.0f;
  m_Renderer.Frame().fog.iEnabled = 1;
  m_Renderer.Frame().fogColour = 0xFF404850u;
  m_pDevice->SetRenderStateCached(D3DRS_FOGCOLOR, 0xFF404850u);
  SModelVisual* m = Add(kEdKindUnit, 0);
  SW3FogParams seen;
  DWORD fogColour = 0;
  m->counter.atDraw = [&] {
    seen = m->object.GetFog();
    m_pDevice->GetRenderStateCached(D3DRS_FOGCOLOR, &fogColour);
  };
  SEntityVisual v = PartVisual(m, kEdKindUnit, 1.0f, 1.0f, 0);
  v.flash = 0.6f;
  ASSERT_TRUE(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, true));
  EXPECT_EQ(seen.iEnabled, 1);
  EXPECT_FLOAT_EQ(seen.fStart, 0.0f);
  EXPECT_FLOAT_EQ(seen.fEnd, 0.0f);
  EXPECT_FLOAT_EQ(seen.fBias, 0.6f);
  EXPECT_EQ(fogColour, 0xFFFFFFFFu);
  DWORD after = 0;
  m_pDevice->GetRenderStateCached(D3DRS_FOGCOLOR, &after);
  EXPECT_EQ(after, 0xFF404850u);

  // Without the highlight the flash gives no white fog: the fog record.
  ASSERT_TRUE(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, false));
  EXPECT_FLOAT_EQ(seen.fStart, 10.0f);
  EXPECT_FLOAT_EQ(seen.fEnd, 50.0f);
  EXPECT_EQ(fogColour, 0xFF404850u);
}

TEST_F(EntityPassesTest, APartHasItsStencilGroupLightRecordAndTintedLightOnlyWhileItDraws) {
  const D3DLIGHT9 white = WhiteLight();
  m_pDevice->SetLight(0, &white);
  SModelVisual* m = Add(kEdKindUnit, 0);
  LONG group = -5;
  bool lightRecord = false;
  D3DLIGHT9 during{};
  m->counter.atDraw = [&] {
    group = m->object.GetStencilGroup();
    lightRecord = m->object.GetLightRecord() != nullptr;
    m_pDevice->GetLight(0, &during);
  };
  SEntityVisual v = PartVisual(m, kEdKindUnit, 1.0f, 1.0f, 0);
  v.stencil = 3;
  v.tint = 0x01000000u;
  ASSERT_TRUE(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, true));
  EXPECT_EQ(group, 2);
  EXPECT_TRUE(lightRecord);
  EXPECT_FLOAT_EQ(during.Diffuse.r, 0.15f);
  EXPECT_FLOAT_EQ(during.Diffuse.g, 1.5f);
  EXPECT_FLOAT_EQ(during.Ambient.b, 0.15f);
  EXPECT_EQ(m->object.GetStencilGroup(), 0);
  EXPECT_EQ(m->object.GetLightRecord(), nullptr);
  D3DLIGHT9 after{};
  m_pDevice->GetLight(0, &after);
  EXPECT_FLOAT_EQ(after.Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(after.Diffuse.g, 1.0f);

  // The visual's own factors with visual flag 3; neither leaves the light.
  v.tint = 0;
  v.visualFlags = kEdVisOwnLightFactors;
  v.lightFactors[0] = 0.5f;
  v.lightFactors[1] = 0.25f;
  v.lightFactors[2] = 2.0f;
  ASSERT_TRUE(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, true));
  EXPECT_FLOAT_EQ(during.Specular.r, 0.5f);
  EXPECT_FLOAT_EQ(during.Specular.g, 0.25f);
  EXPECT_FLOAT_EQ(during.Specular.b, 2.0f);
  v.visualFlags = 0;
  ASSERT_TRUE(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, true));
  EXPECT_FLOAT_EQ(during.Diffuse.r, 1.0f);
}

TEST_F(EntityPassesTest, APartThatThrowsWhileDrawingIsUndoneAllTheSame) {
  const D3DLIGHT9 white = WhiteLight();
  m_pDevice->SetLight(0, &white);
  m_Renderer.Frame().fogColour = 0xFF102030u;
  m_pDevice->SetRenderStateCached(D3DRS_FOGCOLOR, 0xFF102030u);
  SModelVisual* m = Add(kEdKindUnit, 0);
  m->counter.atDraw = [] { throw CXxxException(0x80048005u); };
  SEntityVisual v = PartVisual(m, kEdKindUnit, 1.0f, 1.0f, 0);
  v.stencil = 4;
  v.tint = 0x01000000u;
  v.flash = 0.6f;
  EXPECT_THROW(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, true),
               CXxxException);
  EXPECT_EQ(m->object.GetStencilGroup(), 0);
  EXPECT_EQ(m->object.GetLightRecord(), nullptr);
  EXPECT_EQ(m->object.GetObserver(), &m->counter);
  DWORD fogColour = 0;
  m_pDevice->GetRenderStateCached(D3DRS_FOGCOLOR, &fogColour);
  EXPECT_EQ(fogColour, 0xFF102030u);
  D3DLIGHT9 after{};
  m_pDevice->GetLight(0, &after);
  EXPECT_FLOAT_EQ(after.Diffuse.g, 1.0f);
}

TEST_F(EntityPassesTest, ADrawnUnitMarksTheStencilWithItsOwnerUnlessHiddenEntitiesAreOff) {
  Set("gfx_DrawHiddenEntities", "1");
  SModelVisual* unit = Add(kEdKindUnit, 0);
  unit->visual.m_Views[0].Owner = 3;
  SModelVisual* building = Add(kEdKindBuilding, 0);
  struct SStencil {
    DWORD enabled = 7, reference = 0, writeMask = 0, function = 0;
  };
  auto capture = [this](SStencil* out) {
    m_pDevice->GetRenderStateCached(D3DRS_STENCILENABLE, &out->enabled);
    m_pDevice->GetRenderStateCached(D3DRS_STENCILREF, &out->reference);
    m_pDevice->GetRenderStateCached(D3DRS_STENCILWRITEMASK, &out->writeMask);
    m_pDevice->GetRenderStateCached(D3DRS_STENCILFUNC, &out->function);
  };
  SStencil u, b;
  unit->counter.atDraw = [&] { capture(&u); };
  building->counter.atDraw = [&] { capture(&b); };
  m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  m_Renderer.DrawEntities(true, false);
  EXPECT_EQ(u.enabled, 1u);
  EXPECT_EQ(u.reference, 0x28u);
  EXPECT_EQ(u.writeMask, 0x1Eu);
  EXPECT_EQ(u.function, static_cast<DWORD>(D3DCMP_ALWAYS));
  m_Renderer.DrawEntities(false, true);
  EXPECT_EQ(b.enabled, 1u);
  EXPECT_EQ(b.reference, 0x20u);
  EXPECT_EQ(b.writeMask, 0x20u);
  EXPECT_EQ(m_Renderer.GetEntityCount(), 2u);
  // The switch is back as it was before each entity.
  DWORD enabled = 0;
  m_pDevice->GetRenderStateCached(D3DRS_STENCILENABLE, &enabled);
  EXPECT_EQ(enabled, 1u);

  // A flashing unit and every unit with the setting at 0 leave it off.
  unit->visual.StartBlink(3);
  Set("gfx_DrawHiddenEntities", "0");
  u = SStencil{};
  m_Renderer.DrawEntities(true, false);
  EXPECT_EQ(u.enabled, 0u);
}

TEST_F(EntityPassesTest, AHiddenUnitsSilhouetteDrawsBehindInItsOwnersStencilAndPutsTheStatesBack) {
  SModelVisual* free = Add(kEdKindUnit, kW3DrawUnitPassAlways);
  free->visual.m_Views[0].Owner = 2;
  SModelVisual* unitWithoutEntity = Add(kEdKindUnit, 0);
  DWORD zfunc = 0, zwrite = 7, colourWrite = 7, reference = 0;
  free->counter.atMesh = [&] {
    m_pDevice->GetRenderStateCached(D3DRS_ZFUNC, &zfunc);
    m_pDevice->GetRenderStateCached(D3DRS_ZWRITEENABLE, &zwrite);
    m_pDevice->GetRenderStateCached(D3DRS_COLORWRITEENABLE, &colourWrite);
    m_pDevice->GetRenderStateCached(D3DRS_STENCILREF, &reference);
  };
  m_Renderer.DrawHiddenSilhouettes();
  EXPECT_GT(free->counter.meshes, 0);
  EXPECT_EQ(unitWithoutEntity->counter.meshes, 0);
  EXPECT_EQ(m_Log.Count(EEntityPass::HiddenSilhouettes, &free->visual), 1);
  EXPECT_EQ(zfunc, static_cast<DWORD>(D3DCMP_GREATER));
  EXPECT_EQ(zwrite, 0u);
  EXPECT_EQ(colourWrite, 0u);
  EXPECT_EQ(reference, 0x66u);
  m_pDevice->GetRenderStateCached(D3DRS_ZFUNC, &zfunc);
  m_pDevice->GetRenderStateCached(D3DRS_ZWRITEENABLE, &zwrite);
  m_pDevice->GetRenderStateCached(D3DRS_COLORWRITEENABLE, &colourWrite);
  EXPECT_EQ(zfunc, static_cast<DWORD>(D3DCMP_LESSEQUAL));
  EXPECT_EQ(zwrite, 1u);
  EXPECT_EQ(colourWrite, 15u);

  // Nothing in the ground pass.
  free->counter.meshes = 0;
  m_Renderer.SetGroundPass(true);
  m_Renderer.DrawHiddenSilhouettes();
  EXPECT_EQ(free->counter.meshes, 0);
}

TEST_F(EntityPassesTest, MarksAreGroundDecalsOfTheirFlatKind) {
  const struct {
    LONG flat;
    DWORD result;
    int decals;
    int kind;
  } cases[] = {{0, 0, 1, 0}, {1, 0, 1, 3}, {2, 1, 0, -1}};
  for (const auto& c : cases) {
    m_Decals.decals.clear();
    EXPECT_EQ(m_Renderer.DrawMark(D3DXVECTOR3(1.0f, 2.0f, 3.0f), 4.0f, c.flat, 0x80FF2020u, nullptr), c.result);
    ASSERT_EQ(static_cast<int>(m_Decals.decals.size()), c.decals) << c.flat;
    if (c.decals == 0) continue;
    const CDecalLog::SDecal& d = m_Decals.decals[0];
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_FLOAT_EQ(d.x, 1.0f);
    EXPECT_FLOAT_EQ(d.y, 2.0f);
    EXPECT_FLOAT_EQ(d.z, -3.0f);
    EXPECT_FLOAT_EQ(d.width, 4.0f);
    EXPECT_FLOAT_EQ(d.depth, 4.0f);
    EXPECT_EQ(d.colour, 0x80FF2020u);
  }
}

TEST_F(EntityPassesTest, SelectedEntitiesGetRingsOfTheirRelationAndUnitsBlobShadowsInTheGroundPass) {
  SModelVisual* own = Add(kEdKindUnit, 0);
  own->visual.m_Views[0].Owner = 0;
  own->visual.SetSelectedBy(0);
  own->visual.m_Centre = {5.0f, 1.0f, 6.0f};
  own->visual.m_fRadius = 1.5f;
  SModelVisual* unselected = Add(kEdKindUnit, 0);
  SModelVisual* flyer = Add(kEdKindUnit, 0, true, true);
  flyer->visual.SetSelectedBy(0);
  m_Renderer.DrawSelectionMarks(false);
  ASSERT_EQ(m_Decals.decals.size(), 1u);
  EXPECT_EQ(m_Decals.decals[0].colour, 0xFF00FF00u);
  EXPECT_EQ(m_Decals.decals[0].kind, 0);
  EXPECT_FLOAT_EQ(m_Decals.decals[0].width, 1.5f);
  EXPECT_FLOAT_EQ(m_Decals.decals[0].z, -6.0f);
  m_Decals.decals.clear();
  m_Renderer.DrawSelectionMarks(true);
  ASSERT_EQ(m_Decals.decals.size(), 1u);
  EXPECT_EQ(m_Decals.decals[0].kind, 3);
  m_Decals.decals.clear();

  // Blob shadows: only in the ground pass, under the units on the ground,
  // white with the opacity as alpha; the alpha reference is 0 meanwhile.
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 0x40);
  own->visual.m_Views[0].fAlpha = 0.5f;
  m_Renderer.DrawBlobShadows();
  EXPECT_TRUE(m_Decals.decals.empty());
  m_Renderer.SetGroundPass(true);
  m_Renderer.DrawBlobShadows();
  m_Renderer.SetGroundPass(false);
  ASSERT_EQ(m_Decals.decals.size(), 2u);
  EXPECT_EQ(m_Decals.decals[0].colour, 0x7FFFFFFFu);
  EXPECT_EQ(m_Decals.decals[1].colour, 0xFFFFFFFFu);
  // The shadow lies under the unit's place in the world, not under its map
  // coordinates: the decal takes x, the height and the map's y.
  EXPECT_EQ(m_Decals.decals[0].x, 5.0f);
  EXPECT_EQ(m_Decals.decals[0].y, 1.0f);
  EXPECT_EQ(m_Decals.decals[0].z, -6.0f);
  DWORD alphaRef = 0;
  m_pDevice->GetRenderStateCached(D3DRS_ALPHAREF, &alphaRef);
  EXPECT_EQ(alphaRef, 0x40u);
  (void)unselected;
}

namespace {

// A 2 x 2 picture, uncompressed true colour with alpha, written by hand.
std::vector<BYTE> TinyTga() {
  std::vector<BYTE> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), {0x20, 0x40, 0x60, 0xFF});
  return bytes;
}

}  // namespace

TEST_F(EntityPassesTest, TexturesLoadInOrderAMissingMarkFailsAndAMissingIconLeavesItsSlotEmpty) {
  for (const char* name : kEntityMarkTextureNames) m_Main.Put(name, TinyTga());
  for (const auto& list : kEntityRankIconNames) {
    for (const char* name : list) m_Main.Put(name, TinyTga());
  }
  m_Main.Put(kEntityBarTextureName, TinyTga());
  ASSERT_EQ(m_Renderer.LoadTextures(m_pDevice, &m_Main), XXX_OK);
  for (int i = 0; i < 3; ++i) EXPECT_NE(m_Renderer.GetMarkTexture(i), nullptr) << i;
  for (int list = 0; list < 2; ++list) {
    for (int i = 0; i < 4; ++i) EXPECT_NE(m_Renderer.GetRankIcon(list, i), nullptr) << list << i;
  }
  EXPECT_NE(m_Renderer.GetBarTexture(), nullptr);

  // Without "beast_2" that slot stays empty and loading goes on.
  CObjectFileSource partial;
  for (const char* name : kEntityMarkTextureNames) partial.Put(name, TinyTga());
  for (const auto& list : kEntityRankIconNames) {
    for (const char* name : list) {
      if (std::string(name) != kEntityRankIconNames[1][1]) partial.Put(name, TinyTga());
    }
  }
  partial.Put(kEntityBarTextureName, TinyTga());
  CEntityRenderer second;
  ASSERT_EQ(second.LoadTextures(m_pDevice, &partial), XXX_OK);
  EXPECT_EQ(second.GetRankIcon(1, 1), nullptr);
  EXPECT_NE(second.GetRankIcon(1, 2), nullptr);
  EXPECT_NE(second.GetBarTexture(), nullptr);

  // Without the 128 mark its failure is the answer and nothing after it
  // is loaded.
  CObjectFileSource noMark;
  noMark.Put(kEntityMarkTextureNames[0], TinyTga());
  noMark.Put(kEntityBarTextureName, TinyTga());
  CEntityRenderer third;
  EXPECT_EQ(third.LoadTextures(m_pDevice, &noMark), W3_E_TEXTUREFILE);
  EXPECT_NE(third.GetMarkTexture(0), nullptr);
  EXPECT_EQ(third.GetMarkTexture(1), nullptr);
  EXPECT_EQ(third.GetBarTexture(), nullptr);
}

TEST_F(EntityPassesTest, RankIconsByRaceRankAndCloak) {
  for (const char* name : kEntityMarkTextureNames) m_Main.Put(name, TinyTga());
  for (const auto& list : kEntityRankIconNames) {
    for (const char* name : list) m_Main.Put(name, TinyTga());
  }
  m_Main.Put(kEntityBarTextureName, TinyTga());
  ASSERT_EQ(m_Renderer.LoadTextures(m_pDevice, &m_Main), XXX_OK);
  SEntityType human;
  human.dwRaceUniqueId = kHumanRaceId;
  SEntityType beast;
  beast.dwRaceUniqueId = kBeastRaceId;
  SEntityType other;
  other.dwRaceUniqueId = 213420755u;
  SEntity entity{};
  SModelVisual* m = Add(kEdKindUnit, 0);
  const struct {
    const char* name;
    const SEntityType* type;
    LONG rank;
    bool dying;
    float cloak;
    bool selected;
    int list, index;
  } cases[] = {
      {"human rank 6", &human, 6, false, 0.0f, false, 0, 3},
      {"human rank 1", &human, 1, false, 0.0f, false, 0, 0},
      {"beast rank 2", &beast, 2, false, 0.0f, false, 1, 1},
      {"rank 0", &human, 0, false, 0.0f, false, -1, -1},
      {"other race", &other, 3, false, 0.0f, false, -1, -1},
      {"dying", &human, 3, true, 0.0f, false, -1, -1},
      {"cloaked", &human, 3, false, 0.5f, false, -1, -1},
      {"cloaked but selected", &human, 3, false, 0.5f, true, 0, 2},
      {"barely cloaked", &human, 3, false, 0.001f, false, 0, 2},
  };
  for (const auto& c : cases) {
    entity.pType = c.type;
    SEntityVisual v = PartVisual(m, kEdKindUnit, 1.0f, 1.0f, 0);
    v.server = &entity;
    v.rank = c.rank;
    v.dying = c.dying;
    v.outline = c.cloak;
    v.visualFlags = c.selected ? kEdVisSelected : 0;
    EXPECT_EQ(m_Renderer.RankIconFor(v), m_Renderer.GetRankIcon(c.list, c.index)) << c.name;
  }
}

namespace {

// Notes the observer of each part's object when the pass hands it over.
class CObserverAtDraw : public IEntityDrawListener {
 public:
  void OnEntityPart(EEntityPass, const CW3Entity*, const CW3Object* object) override {
    observers.push_back(object->GetObserver());
  }
  std::vector<IW3DrawObserver*> observers;
};

}  // namespace

TEST_F(EntityPassesTest, AModelWithSwayNodesDrawsWithTheSwayAnimatorAsItsHookAndGetsItsOwnBack) {
  m_Visuals.push_back(std::make_unique<SModelVisual>(m_pDevice, kEdKindScenery, 0, true, false, true, false, "sway2"));
  SModelVisual* tree = m_Visuals.back().get();
  m_List.push_back(&tree->visual);
  SModelVisual* rock = Add(kEdKindScenery, 0);
  ASSERT_TRUE(ObjectHasSwayBones(tree->object));
  EXPECT_FALSE(ObjectHasSwayBones(rock->object));
  SSwayWaveSet wind;
  wind.bones[2].amplitude = 0.2f;
  m_Renderer.Frame().wind = &wind;
  CObserverAtDraw seen;
  m_Renderer.SetListener(&seen);
  m_Renderer.DrawEntities(false, true);
  ASSERT_EQ(seen.observers.size(), 2u);
  EXPECT_EQ(seen.observers[0], &m_Renderer.GetSway());
  EXPECT_EQ(seen.observers[1], &rock->counter);
  EXPECT_TRUE(m_Renderer.GetSway().IsOn());
  EXPECT_EQ(tree->object.GetObserver(), &tree->counter);
  // The tree's shadow and its shadow volume bend as its model does (the
  // scenery's types cast shadows).
  tree->visual.m_TypeFlags |= 1u << 28;
  rock->visual.m_TypeFlags |= 1u << 28;
  seen.observers.clear();
  m_Renderer.DrawShadowCasters();
  m_Renderer.DrawShadowVolumes();
  EXPECT_EQ(seen.observers, (std::vector<IW3DrawObserver*>{&m_Renderer.GetSway(), &rock->counter,
                                                            &m_Renderer.GetSway(), &rock->counter}));
  EXPECT_EQ(tree->object.GetObserver(), &tree->counter);
  // Without wind the animator is off and the tree is drawn unbent.
  m_Renderer.Frame().wind = nullptr;
  m_Renderer.DrawEntities(false, true);
  EXPECT_FALSE(m_Renderer.GetSway().IsOn());
}

TEST_F(EntityPassesTest, StatusBarsAreOneBatchPerEntityAndTheSamplersAndStageZeroComeBack) {
  for (const char* name : kEntityMarkTextureNames) m_Main.Put(name, TinyTga());
  m_Main.Put(kEntityBarTextureName, TinyTga());
  ASSERT_EQ(m_Renderer.LoadTextures(m_pDevice, &m_Main), XXX_OK);
  SModelVisual* m = Add(kEdKindUnit, 0);
  m->visual.SetSelectedBy(0);
  SEntity entity{};
  entity.fMaxHp = 100.0f;
  SEntityVisual v = PartVisual(m, kEdKindUnit, 1.0f, 1.0f, 0);
  v.server = &entity;
  v.overlay = 1;
  m_pDevice->SetSamplerStateCached(0, static_cast<D3DSAMPLERSTATETYPE>(7), 3);
  m_pDevice->SetSamplerStateCached(1, static_cast<D3DSAMPLERSTATETYPE>(8), 2);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  const struct {
    float hp, maxMana;
    LONG quads;
  } cases[] = {
      {0.0f, 0.0f, 2},     // frame and background, no fill
      {150.0f, 0.0f, 3},   // filled fully
      {50.0f, 10.0f, 5},   // hit points filled, mana at 0
  };
  for (const auto& c : cases) {
    entity.fHp = c.hp;
    entity.fMaxMana = c.maxMana;
    entity.fMana = 0.0f;
    EXPECT_EQ(m_Renderer.DrawStatusBars(v), c.quads) << c.hp;
    DWORD value = 0;
    m_pDevice->GetSamplerStateCached(0, static_cast<D3DSAMPLERSTATETYPE>(7), &value);
    EXPECT_EQ(value, 3u);
    m_pDevice->GetSamplerStateCached(1, static_cast<D3DSAMPLERSTATETYPE>(8), &value);
    EXPECT_EQ(value, 2u);
    m_pDevice->GetRenderStateCached(D3DRS_STENCILENABLE, &value);
    EXPECT_EQ(value, 1u);
    // The bar picture leaves stage 0: the next entity's model may bind no
    // texture there and would be drawn with it.
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(m_pDevice->GetD3DDevice()->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr) << c.hp;
    if (bound != nullptr) bound->Release();
  }
  // Without the overlay bit, or for scenery, nothing.
  v.overlay = 0;
  EXPECT_EQ(m_Renderer.DrawStatusBars(v), 0);
  v.overlay = 1;
  v.kind = kEdKindScenery;
  EXPECT_EQ(m_Renderer.DrawStatusBars(v), 0);
}

// With every entity's bars and the allies' on (the enemies' off), an enemy
// shows none, but the creeps do: units of the hostile neutral player, and
// of the neutral player when they can be hurt.
TEST_F(EntityPassesTest, CreepsShowTheirBarsWithTheAlliesBars) {
  for (const char* name : kEntityMarkTextureNames) m_Main.Put(name, TinyTga());
  m_Main.Put(kEntityBarTextureName, TinyTga());
  ASSERT_EQ(m_Renderer.LoadTextures(m_pDevice, &m_Main), XXX_OK);
  Set("gfx_DrawAllHPLines", "1");
  Set("gfx_DrawAllHPLinesAlly", "1");
  Set("gfx_DrawAllHPLinesEnemy", "0");
  SModelVisual* m = Add(kEdKindUnit, 0);
  SEntityType hurtable{};
  hurtable.fDamageFactor = 1.0f;
  SEntityType unhurtable{};
  SEntity entity{};
  entity.fMaxHp = 100.0f;
  entity.fHp = 50.0f;
  SEntityVisual v = PartVisual(m, kEdKindUnit, 1.0f, 1.0f, 0);
  v.server = &entity;
  v.overlay = 1;
  const struct {
    BYTE owner;
    const SEntityType* type;
    LONG quads;
  } cases[] = {
      {13, &unhurtable, 3},  // frame, background and fill of the hit points
      {12, &hurtable, 3},
      {12, &unhurtable, 0},
      {11, &hurtable, 0},
  };
  for (const auto& c : cases) {
    g_aPlayerRecords[0].aucRelations[c.owner] = kRelationEnemy;
    entity.Owner = c.owner;
    entity.pType = c.type;
    v.owner = c.owner;
    EXPECT_EQ(m_Renderer.DrawStatusBars(v), c.quads) << int(c.owner) << " " << (c.type == &hurtable);
  }
}

TEST_F(EntityPassesTest, VisitingWalksTheDrawListInOrderThroughThePassFilter) {
  SModelVisual* lit = Add(kEdKindBuilding, kW3DrawLitStructure);
  SModelVisual* unit = Add(kEdKindUnit, 0);
  SModelVisual* hidden = Add(kEdKindUnit, 0, false);
  SModelVisual* notDrawn = Add(kEdKindUnit, kW3DrawNotDrawn);
  SModelVisual* scenery = Add(kEdKindScenery, 0);
  std::vector<const CW3Entity*> seen;
  m_Renderer.VisitEntities(EEntityPass::ShadowCasters, false,
                           [](void* context, const SEntityVisual& v) {
                             static_cast<std::vector<const CW3Entity*>*>(context)->push_back(v.entity);
                           },
                           &seen);
  EXPECT_EQ(seen, (std::vector<const CW3Entity*>{&unit->visual, &scenery->visual}));
  seen.clear();
  m_Renderer.VisitEntities(EEntityPass::LitStructures, false,
                           [](void* context, const SEntityVisual& v) {
                             static_cast<std::vector<const CW3Entity*>*>(context)->push_back(v.entity);
                           },
                           &seen);
  EXPECT_EQ(seen, (std::vector<const CW3Entity*>{&lit->visual}));
  (void)hidden;
  (void)notDrawn;
}

// An object on land its player has never seen has light factor 0 (its
// view's shade, 1 - 0.4 - 0.6): its model is left out, and so is its
// shadow; a seen one casts. A full-light model and a footprint object are
// drawn whatever their light, and cast.
TEST_F(EntityPassesTest, AShadowFallsOnlyWhereItsModelIsDrawn) {
  constexpr BYTE kObjectKind = 3;
  const struct {
    const char* name;
    WORD flags;
    float shade, opacity;
    bool fullLight;
    bool drawn;
  } cases[] = {
      {"seen", 0, 1.0f, 1.0f, false, true},
      {"in the fog", 0, 0.4f, 1.0f, false, true},
      {"never seen", 0, 0.0f, 1.0f, false, false},
      {"never seen, full light", 0, 0.0f, 1.0f, true, true},
      {"never seen footprint object", kW3DrawFootprintObject, 0.0f, 1.0f, false, true},
  };
  std::vector<SModelVisual*> visuals;
  for (const auto& c : cases) {
    SModelVisual* m = Add(kObjectKind, c.flags);
    m->visual.m_Views[0].fShade = c.shade;
    m->visual.m_Views[0].fAlpha = c.opacity;
    m->object.SetFullLight(c.fullLight);
    visuals.push_back(m);
  }
  m_Renderer.DrawEntities(false, true);
  m_Renderer.DrawFootprintObjects(0);
  EXPECT_TRUE(m_Renderer.DrawShadowCasters());
  for (std::size_t i = 0; i < visuals.size(); ++i) {
    const CW3Entity* entity = &visuals[i]->visual;
    const int models = m_Log.Count(EEntityPass::Entities, entity) + m_Log.Count(EEntityPass::FootprintObjects, entity);
    EXPECT_EQ(models, cases[i].drawn ? 1 : 0) << cases[i].name;
    EXPECT_EQ(m_Log.Count(EEntityPass::ShadowCasters, entity), cases[i].drawn ? 1 : 0) << cases[i].name;
  }
  // Only never-seen objects: no caster at all.
  m_List = {&visuals[2]->visual};
  m_Log.seen.clear();
  EXPECT_FALSE(m_Renderer.DrawShadowCasters());
  EXPECT_TRUE(m_Log.seen.empty());
}

namespace {

// Notes the objects the passes draw, in order.
class CObjectLog : public IEntityDrawListener {
 public:
  void OnEntityPart(EEntityPass pass, const CW3Entity*, const CW3Object* object) override {
    drawn.emplace_back(pass, object);
  }
  std::vector<std::pair<EEntityPass, const CW3Object*>> drawn;
};

}  // namespace

TEST_F(EntityPassesTest, MarkedAttachmentsComeBeforeTheBodyAndTheRulesThinOutTheOthers) {
  SModelVisual* unit = Add(kEdKindUnit, kW3DrawMarkedAttachments);
  unit->visual.m_Views[0].Owner = 1;
  g_aPlayerRecords[0].aucRelations[1] = kRelationEnemy;
  std::vector<std::unique_ptr<SModelVisual>> parts;
  const DWORD flags[] = {0,
                         kW3AttBuild,
                         kW3AttTrigger | kW3AttAdded,
                         kW3AttTrigger | kW3AttAdded,
                         kW3AttTrigger | kW3AttProduce,
                         kW3AttTrigger | kW3AttBuild,
                         kW3AttTrigger | kW3AttStage,
                         kW3AttHidden};
  D3DXMATRIX local;
  D3DXMatrixIdentity(&local);
  for (DWORD f : flags) {
    parts.push_back(std::make_unique<SModelVisual>(m_pDevice, kEdKindUnit, 0, true, false, false, false));
    unit->visual.NewAttachment(&parts.back()->instance, 0, f, &local);
  }
  CObjectLog log;
  m_Renderer.SetListener(&log);
  m_Renderer.DrawEntities(true, false);
  using Drawn = std::vector<std::pair<EEntityPass, const CW3Object*>>;
  EXPECT_EQ(log.drawn, (Drawn{{EEntityPass::Entities, &parts[1]->object}, {EEntityPass::Entities, &unit->object}}));
  log.drawn.clear();
  m_Renderer.DrawAttachments(false);
  // The plain one, the first of the two added ones and the stage one; not
  // the second added one, the production one of an enemy, the trigger one
  // of a build phase nor the hidden one.
  EXPECT_EQ(log.drawn, (Drawn{{EEntityPass::Attachments, &parts[0]->object},
                              {EEntityPass::Attachments, &parts[2]->object},
                              {EEntityPass::Attachments, &parts[6]->object}}));
  // Towards a friend the production attachment shows too.
  g_aPlayerRecords[0].aucRelations[1] = kRelationAlly;
  log.drawn.clear();
  m_Renderer.DrawAttachments(false);
  EXPECT_EQ(log.drawn.size(), 4u);
  unit->visual.m_Attachments.DeleteAll();
}

TEST_F(EntityPassesTest, ModelsWithEffectSystemsDrawInTheGroundPassWithRenderModeThree) {
  m_Main.Put("fire.efx", EffectFileOf("Layer = Sprite;"));
  DWORD result = 0;
  std::unique_ptr<CW3Object> fire = NewObject("fire.efx", &result);
  ASSERT_EQ(result, XXX_OK);
  ASSERT_NE(fire->GetEffectLink(), nullptr);
  SModelVisual* burning = Add(kEdKindScenery, 0);
  burning->instance.pObject = fire.get();
  SModelVisual* plain = Add(kEdKindScenery, 0);
  CObjectLog log;
  m_Renderer.SetListener(&log);
  m_Renderer.SetGroundPass(true);
  m_Renderer.DrawAttachments(false);
  m_Renderer.DrawEntities(false, true);
  using Drawn = std::vector<std::pair<EEntityPass, const CW3Object*>>;
  EXPECT_EQ(log.drawn, (Drawn{{EEntityPass::Attachments, fire.get()}}));
  EXPECT_EQ(fire->GetRenderMode(), 3);
  // Outside the ground pass the attachment pass draws it in mode 1, the
  // entity pass leaves it to that pass and draws the plain model.
  log.drawn.clear();
  m_Renderer.SetGroundPass(false);
  m_Renderer.DrawAttachments(false);
  EXPECT_EQ(fire->GetRenderMode(), 1);
  m_Renderer.DrawEntities(false, true);
  EXPECT_EQ(log.drawn, (Drawn{{EEntityPass::Attachments, fire.get()}, {EEntityPass::Entities, &plain->object}}));
  burning->instance.pObject = &burning->object;
}

namespace {

class CRecordingLightSelector : public IEntityLightSelector {
 public:
  void SelectLightSet(int set, bool on) override { calls.emplace_back(set, on); }
  std::vector<std::pair<int, bool>> calls;
};

}  // namespace

TEST_F(EntityPassesTest, LightModesTakeTheObjectsLightSetAndTheRenderersOnlyWhileThePartDraws) {
  CRecordingLightSelector selector;
  float setA[kEntityObjectLightSetFloats] = {};
  float setB[kEntityObjectLightSetFloats] = {};
  setA[0] = 0.2f;  // colour A's red: the object's ambient colour
  setB[0] = 0.7f;
  setA[9] = setB[9] = 1.0f;
  m_Renderer.Frame().lights = &selector;
  m_Renderer.Frame().lightSetA = setA;
  m_Renderer.Frame().lightSetB = setB;
  using Calls = std::vector<std::pair<int, bool>>;
  const struct {
    BYTE mode;
    float ambient;  // -1: the object has no light set while drawing
    Calls calls;
  } cases[] = {
      {0, -1.0f, {}},
      {1, 0.2f, {{0, false}, {1, true}, {1, false}, {0, true}}},
      {2, 0.7f, {{0, false}, {2, true}, {2, false}, {0, true}}},
      {3, 0.7f, {{0, false}, {3, true}, {3, false}, {0, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SModelVisual* m = Add(kEdKindBuilding, 0);
    float ambient = -2.0f;
    m->counter.atDraw = [&] {
      const SW3ObjectColors* colours = m->object.GetColors();
      ambient = colours != nullptr ? colours->afAmbient[0] : -1.0f;
    };
    selector.calls.clear();
    const SEntityVisual v = PartVisual(m, kEdKindBuilding, 1.0f, 1.0f, c.mode);
    ASSERT_TRUE(m_Renderer.DrawEntityPart(EEntityPass::Entities, v, &m->object, 0, 0.0f, m->visual.m_World, true));
    EXPECT_FLOAT_EQ(ambient, c.ambient);
    EXPECT_EQ(selector.calls, c.calls);
    EXPECT_EQ(m->object.GetColors(), nullptr);
  }
  m_Renderer.Frame().lights = nullptr;
  m_Renderer.Frame().lightSetA = m_Renderer.Frame().lightSetB = nullptr;
}

// The stencil shadow volumes: each model shown casts its volume toward the
// frame's light as untextured triangles; a model not drawn (0x40) or on
// land never seen casts none, and a frame without a volume answers false.
TEST_F(EntityPassesTest, ShadowVolumesAreCastByTheModelsShownTowardTheLight) {
  constexpr BYTE kObjectKind = 3;
  SModelVisual* shown = Add(1, 0);
  SModelVisual* notDrawn = Add(1, kW3DrawNotDrawn);
  SModelVisual* neverSeen = Add(kObjectKind, 0);
  neverSeen->visual.m_Views[0].fShade = 0.0f;
  // The models are a quad facing -z: a light along -z falls on it.
  const D3DXVECTOR3 light(0.3f, -0.5f, -0.8f);
  m_Renderer.Frame().lightDirection = light;
  auto volumeDraws = [] {
    int n = 0;
    for (const SXxxD3DDraw& d : XxxD3DNullDraws()) n += d.method == "DrawPrimitiveUP" && d.fvf == D3DFVF_XYZ ? 1 : 0;
    return n;
  };
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  ASSERT_EQ(d3d->BeginScene(), D3D_OK);
  XxxD3DNullClearCalls();
  EXPECT_TRUE(m_Renderer.DrawShadowVolumes());
  EXPECT_GT(volumeDraws(), 0);
  EXPECT_EQ(m_Log.Count(EEntityPass::ShadowVolumes, &shown->visual), 1);
  EXPECT_EQ(m_Log.Count(EEntityPass::ShadowVolumes, &notDrawn->visual), 0);
  EXPECT_EQ(m_Log.Count(EEntityPass::ShadowVolumes, &neverSeen->visual), 0);

  m_List = {&notDrawn->visual, &neverSeen->visual};
  XxxD3DNullClearCalls();
  EXPECT_FALSE(m_Renderer.DrawShadowVolumes());
  EXPECT_EQ(volumeDraws(), 0);
  EXPECT_EQ(d3d->EndScene(), D3D_OK);
}

// An attachment whose type is turned by the wind is turned about the
// vertical by the wind's direction before it is placed on its entity;
// others, and every attachment on a map without wind, keep their matrix.
TEST_F(EntityPassesTest, AttachmentsOfAWindTurnedTypeTurnWithTheWind) {
  SModelVisual* unit = Add(kEdKindUnit, 0);
  D3DXMatrixTranslation(&unit->visual.m_World, 5.0f, 0.0f, 0.0f);
  SW3AttachmentType turned;
  turned.dwFlags = kW3AttTypeWindTurned;
  SW3AttachmentType still;
  still.dwFlags = kW3AttTypeFadesIn;
  D3DXMATRIX local;
  D3DXMatrixTranslation(&local, 1.0f, 2.0f, 0.0f);
  std::vector<SModelVisual*> parts;
  const SW3AttachmentType* types[] = {&turned, &still, nullptr};
  for (const SW3AttachmentType* type : types) parts.push_back(AttachModel(unit, 0, type, &local));
  SSwayWaveSet wind;
  wind.direction = 0.25f;  // a quarter turn
  m_Renderer.Frame().wind = &wind;
  m_Renderer.DrawAttachments(false);
  const D3DXMATRIX& t = parts[0]->counter.last;
  // A quarter turn about y sends x to -z; the place is the local offset on
  // the entity's.
  EXPECT_NEAR(t._11, 0.0f, 1e-6f);
  EXPECT_NEAR(t._13, -1.0f, 1e-6f);
  EXPECT_NEAR(t._31, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(t._41, 6.0f);
  EXPECT_FLOAT_EQ(t._42, 2.0f);
  for (int i = 1; i < 3; ++i) {
    EXPECT_FLOAT_EQ(parts[i]->counter.last._11, 1.0f) << i;
    EXPECT_FLOAT_EQ(parts[i]->counter.last._13, 0.0f) << i;
    EXPECT_FLOAT_EQ(parts[i]->counter.last._41, 6.0f) << i;
  }
  // No wind: the turned type stays as placed.
  m_Renderer.Frame().wind = nullptr;
  m_Renderer.DrawAttachments(false);
  EXPECT_FLOAT_EQ(parts[0]->counter.last._11, 1.0f);
  EXPECT_FLOAT_EQ(parts[0]->counter.last._13, 0.0f);
  unit->visual.m_Attachments.DeleteAll();
}

// Of the added trigger attachments only the first is drawn, unless their
// type fades in (flag 4); a marked attachment of a type shows only while
// the type is shown (0x40) and not hidden (0x800).
TEST_F(EntityPassesTest, TheAttachmentsTypeDecidesTheFirstOnlyRuleAndTheMarkedOnesShown) {
  SModelVisual* unit = Add(kEdKindUnit, kW3DrawMarkedAttachments);
  SW3AttachmentType fades;
  fades.dwFlags = kW3AttTypeFadesIn;
  SW3AttachmentType plain;
  SW3AttachmentType shown;
  shown.dwFlags = kW3AttTypeShown;
  SW3AttachmentType shownHidden;
  shownHidden.dwFlags = kW3AttTypeShown | kW3AttTypeHidden;
  const struct {
    DWORD flags;
    const SW3AttachmentType* type;
  } rows[] = {
      {kW3AttTrigger | kW3AttAdded, &plain},
      {kW3AttTrigger | kW3AttAdded, &plain},
      {kW3AttTrigger | kW3AttAdded, &fades},
      {kW3AttTrigger | kW3AttAdded, &fades},
      {kW3AttBuild, &shown},
      {kW3AttBuild, &shownHidden},
      {kW3AttBuild, &plain},
  };
  std::vector<SModelVisual*> parts;
  for (const auto& r : rows) parts.push_back(AttachModel(unit, r.flags, r.type));
  CObjectLog log;
  m_Renderer.SetListener(&log);
  m_Renderer.DrawAttachments(false);
  using Drawn = std::vector<std::pair<EEntityPass, const CW3Object*>>;
  // The first plain added one and both that fade in; no marked one here.
  EXPECT_EQ(log.drawn, (Drawn{{EEntityPass::Attachments, &parts[0]->object},
                              {EEntityPass::Attachments, &parts[2]->object},
                              {EEntityPass::Attachments, &parts[3]->object}}));
  log.drawn.clear();
  m_Renderer.DrawEntities(true, false);
  EXPECT_EQ(log.drawn, (Drawn{{EEntityPass::Entities, &parts[4]->object}, {EEntityPass::Entities, &unit->object}}));
  unit->visual.m_Attachments.DeleteAll();
}

namespace {

// The parameters an effect system holds while it draws.
class CEffectParametersLog : public IEntityDrawListener {
 public:
  void OnEntityPart(EEntityPass, const CW3Entity*, const CW3Object* object) override {
    if (object->GetEffectLink() == nullptr) return;
    const SParticleDrawSettings& p = object->GetEffectLink()->GetEffect()->GetDrawSettings();
    seen.push_back(p);
    speedValue.push_back(p.pValueSource != nullptr ? p.pValueSource->GetValue(3) : -1.0f);
    // The script's "get" asks the same source.
    getsTheSource.push_back(object->GetEffectLink()->GetEffect()->GetValueSource() == p.pValueSource);
  }
  void Clear() {
    seen.clear();
    speedValue.clear();
    getsTheSource.clear();
  }
  std::vector<SParticleDrawSettings> seen;
  std::vector<float> speedValue;
  std::vector<bool> getsTheSource;
};

}  // namespace

// An effect system drawn on an entity holds the entity's parameters while
// it draws and its defaults afterwards: an attachment whose type fades in
// fades by its delay over the span of its two time stamps; on a dying body
// the fade follows the time since death; the pass flags say the ground
// pass, the layer a flying entity; the value source answers for the
// attachment.
TEST_F(EntityPassesTest, AnEffectSystemDrawsWithTheEntitysParameters) {
  m_Main.Put("fire.efx", EffectFileOf("Layer = Sprite;"));
  DWORD result = 0;
  std::unique_ptr<CW3Object> fire = NewObject("fire.efx", &result);
  ASSERT_EQ(result, XXX_OK);
  CParticleEffect* system = fire->GetEffectLink()->GetEffect();
  CW3ObjectInstance fireInstance{fire.get(), 0};
  SModelVisual* unit = Add(kEdKindUnit, 0);
  unit->visual.m_Views[0].fAnimPos = 0.5f;  // frame 1 of the body's 2
  SW3AttachmentType fades;
  fades.dwFlags = kW3AttTypeFadesIn;
  fades.dwDelay = 150;
  D3DXMATRIX local;
  D3DXMatrixIdentity(&local);
  CW3EntityDummy* glow = unit->visual.NewAttachment(&fireInstance, 1000, kW3AttTrigger, &local);
  glow->pType = &fades;
  glow->StopTime = 1400;
  glow->fSpeed = 1.5f;
  SSwayWaveSet wind;
  wind.direction = 0.125f;
  wind.phase = 0.75f;
  m_Renderer.Frame().wind = &wind;
  CEffectParametersLog log;
  m_Renderer.SetListener(&log);
  m_Renderer.DrawEntities(true, false);
  ASSERT_EQ(log.seen.size(), 1u);
  const SParticleDrawSettings& p = log.seen[0];
  EXPECT_EQ(p.dwPassFlags, 1u);
  EXPECT_EQ(p.dwPassMode, 0u);
  EXPECT_FLOAT_EQ(p.fFade, 0.5f);
  EXPECT_EQ(p.iStopTime, 400);
  EXPECT_FLOAT_EQ(p.fWindDirection, 0.125f);
  EXPECT_FLOAT_EQ(p.fWindStrength, 0.75f);
  EXPECT_EQ(p.pModel, &unit->object);
  EXPECT_EQ(p.iAnimation, 0);
  EXPECT_EQ(p.iFrame, 1);
  EXPECT_EQ(p.iBlendAnimation, -1);
  EXPECT_FLOAT_EQ(log.speedValue[0], 3.0f);
  EXPECT_TRUE(log.getsTheSource[0]);
  // Back to the defaults after the draw.
  EXPECT_EQ(system->GetDrawSettings().pValueSource, nullptr);
  EXPECT_EQ(system->GetValueSource(), nullptr);
  EXPECT_EQ(system->GetDrawSettings().dwPassFlags, 0u);
  EXPECT_FLOAT_EQ(system->GetDrawSettings().fFade, 1.0f);

  // In the ground pass the trigger attachment draws as a ground effect of a
  // flying unit: pass flags 3, layer 3; without a type it does not fade.
  glow->pType = nullptr;
  unit->visual.m_Views[0].Layer = 1;
  log.Clear();
  m_Renderer.SetGroundPass(true);
  m_Renderer.DrawGroundEffects(false);
  m_Renderer.SetGroundPass(false);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].dwPassFlags, 3u);
  EXPECT_EQ(log.seen[0].dwPassMode, 3u);
  EXPECT_FLOAT_EQ(log.seen[0].fFade, 1.0f);
  EXPECT_EQ(log.seen[0].iStopTime, -1);

  // A dying body that is an effect: 150 ms after death it is half faded,
  // and its fade time is its life until death.
  unit->visual.m_Attachments.DeleteAll();
  unit->instance.pObject = fire.get();
  unit->visual.m_Views[0].Layer = 0;
  unit->visual.m_Flags |= kW3Dying;
  unit->visual.m_BoreTime = 200;
  unit->visual.m_DeathTime = 5000;
  m_Renderer.Frame().now = 5150;
  log.Clear();
  m_Renderer.DrawAttachments(false);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_NEAR(log.seen[0].fFade, 0.5f, 1e-5f);
  EXPECT_EQ(log.seen[0].iStopTime, 4800);
  EXPECT_EQ(log.seen[0].pModel, fire.get());
  EXPECT_FLOAT_EQ(log.speedValue[0], 0.0f);
  unit->instance.pObject = &unit->object;
  m_Renderer.Frame().wind = nullptr;
}

// A shadow caster casts its body and then its shown attachments that are
// not trigger attachments, each at its place (as the attachment pass
// places them); a hidden attachment, a trigger attachment and one whose
// type is not shown cast nothing.
TEST_F(EntityPassesTest, ShadowCastersCastTheirShownAttachmentsAtTheirPlaces) {
  SModelVisual* unit = Add(kEdKindUnit, 0);
  SW3AttachmentType turned;
  turned.dwFlags = kW3AttTypeShown | kW3AttTypeWindTurned;
  SW3AttachmentType notShown;
  const struct {
    DWORD flags;
    const SW3AttachmentType* type;
    bool casts;
  } rows[] = {
      {0, nullptr, true},
      {0, &turned, true},
      {0, &notShown, false},
      {kW3AttHidden, nullptr, false},
      {kW3AttTrigger, nullptr, false},
  };
  std::vector<SModelVisual*> parts;
  for (const auto& r : rows) parts.push_back(AttachModel(unit, r.flags, r.type));
  CObjectLog log;
  m_Renderer.SetListener(&log);
  EXPECT_TRUE(m_Renderer.DrawShadowCasters());
  using Drawn = std::vector<std::pair<EEntityPass, const CW3Object*>>;
  Drawn expected{{EEntityPass::ShadowCasters, &unit->object}};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (rows[i].casts) expected.emplace_back(EEntityPass::ShadowCasters, &parts[i]->object);
  }
  EXPECT_EQ(log.drawn, expected);
  unit->visual.m_Attachments.DeleteAll();
}
