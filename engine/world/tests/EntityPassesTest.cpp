// The entity passes over a row of visual entities on the recording device:
// which pass draws which model, counted by a draw observer on each model,
// and what a drawn part hands to its object and the device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/tests/GobjSamples.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/W3Config.h"
#include "files/Console.h"
#include "world/visual/W3Entity.h"

namespace {

// Counts the draws of one object (each draw tells its world matrix once).
class CCountingObserver : public IW3DrawObserver {
 public:
  void OnNodeMatrix(int, const SW3NodeTrack&, D3DXMATRIX*, LONG) override {}
  bool OnMesh(LONG, const CW3Mesh&) override { return true; }
  void OnMeshDone(LONG, const CW3Mesh&) override {}
  void OnBegin(CW3Object*) override {}
  void OnFrame(LONG) override {}
  void OnWorldMatrix(const D3DMATRIX&) override { ++draws; }
  int draws = 0;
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
  SModelVisual(CW3Device* device, BYTE kind, WORD flags, bool visible, bool flying, bool parity, bool transparent) {
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = 2;
    EXPECT_EQ(object.InitFromModel(device, nullptr, "entity model", gobj_samples::SampleModel(), animations, false, 0, nullptr),
              XXX_OK);
    object.SetTransparent(transparent);
    object.SetObserver(&counter);
    visual.m_Id.kind = static_cast<signed char>(kind);
    visual.m_Flags = flags;
    visual.m_Views.assign(1, SW3EntityView{});
    visual.m_pView = &visual.m_Views[0];
    SW3EntityView& view = visual.m_Views[0];
    view.bVisible = visible ? 1 : 0;
    view.Layer = flying ? 1 : 0;
    view.DrawFlags = parity ? 4 : 0;
    view.fShade = 1.0f;
    view.fAlpha = 1.0f;
    view.Colour = 0x00102030;
    view.pAnim = &instance;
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
    m_Renderer.SetDrawList(&m_List);
    m_Renderer.SetListener(&m_Log);
  }
  void TearDown() override {
    m_Visuals.clear();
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
  void Set(const char* name, const char* text) {
    ASSERT_EQ(g_pConsole->SetVariableText(g_pConsole->FindVariable(name), text), 0u);
  }

  CEntityRenderer m_Renderer;
  CPassLog m_Log;
  std::vector<CW3Entity*> m_List;
  std::vector<std::unique_ptr<SModelVisual>> m_Visuals;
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
}
