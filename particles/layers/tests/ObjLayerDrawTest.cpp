// The object emitter on the recording backend with logged object calls:
// which instances live, where they stand, the animation frame of their
// age, the provider an object comes from, the ground pass, the random
// table around each draw, the objects given back, effects drawn inside
// effects, and the emitter paths of the kinds that draw one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3ObjectManager.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/layers/ObjLayer.h"
#include "particles/layers/tests/ObjectLayerTestSupport.h"

namespace {

class ObjLayerDrawTest : public ObjectLayerFixture {
 protected:
  CParticleEffect* Objects(const std::string& settings) {
    return Effect("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"Models\\Box.gobj\"; " + settings);
  }
  static CParticleLayer_ObjLayer* Layer(CParticleEffect* effect) {
    return static_cast<CParticleLayer_ObjLayer*>(effect->GetLayer(0));
  }
};

TEST_F(ObjLayerDrawTest, InstancesLiveLessThanTheirLife) {
  struct SCase {
    const char* settings;
    INT ms;
    INT stop;
    std::vector<float> xs;  // where the drawn instances stand, oldest first
  };
  const SCase cases[] = {
      // One every 50 ms living 100 ms: the one born at 400 is as old as
      // its life at 500 and not drawn.
      {"L.DirX = 1;", 500, -1, {0.5f, 0.0f}},
      {"L.DirX = 1;", 499, -1, {0.99f, 0.49f}},
      // A bore time of 0 emits every millisecond.
      {"L.DirX = 1; L.BoreTime = 0; L.LifeTime = 5;", 10, -1, {0.8f, 0.6f, 0.4f, 0.2f, 0.0f}},
      {"L.BoreTime = 0 - 7; L.LifeTime = 2;", 10, -1, {0.0f, 0.0f}},
      // No life: nothing.
      {"L.LifeTime = 0;", 500, -1, {}},
      {"L.LifeTime = 0 - 5;", 500, -1, {}},
      // Dying with the last: nothing born after the stop time; those born
      // at or before it live on.
      {"L.BoreTime = 100; L.LifeTime = 1000;", 500, 300, {0.0f, 0.0f, 0.0f, 0.0f}},
      {"L.BoreTime = 100; L.LifeTime = 1000; L.DeathWithLast = 0;", 500, 300,
       {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"L.BoreTime = 100; L.LifeTime = 1000;", 500, -1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
      // Once: ended after the length.
      {"", 1001, -1, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    CParticleEffect* effect = Objects(c.settings);
    m_Calls.m_Calls.clear();
    effect->GetDrawSettings().iStopTime = c.stop;
    DrawAt(effect, c.ms);
    const std::vector<SLoggedObjectCall> draws = m_Calls.Of("Draw");
    ASSERT_EQ(draws.size(), c.xs.size());
    for (std::size_t i = 0; i < draws.size(); ++i) EXPECT_NEAR(draws[i].world._41, c.xs[i], 1e-5f) << i;
    EXPECT_EQ(m_Calls.Of("SetAnimFrame").size(), c.xs.size());
  }
}

TEST_F(ObjLayerDrawTest, TheAnimationFrameFollowsTheAgeAtThirtyFramesASecond) {
  struct SCase {
    const char* settings;
    INT age;
    LONG animation;
    LONG frame;
  };
  const SCase cases[] = {
      // Looping: 410 ms is 12 frames, frame 2; 400 ms is 11.999999 in
      // single precision, 11 frames, frame 1.
      {"", 410, 0, 2},
      {"", 400, 0, 1},
      {"", 0, 0, 0},
      // Once with the last frame: the last frame after the animation.
      {"L.ObjectPlayMode = 1;", 410, 0, 10},
      // 200 ms are 5.9999999 frames: 5.
      {"L.ObjectPlayMode = 1;", 200, 0, 5},
      // By name, exactly; an unknown or differently written name plays
      // the first.
      {"L.Animation = \"Run\";", 410, 2, 2},
      {"L.Animation = \"Walk\";", 110, 1, 3},
      {"L.Animation = \"walk\";", 110, 0, 3},
      {"L.Animation = \"Jump\";", 110, 0, 3},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.age);
    CParticleEffect* effect = Objects(std::string("L.Length = 5000; L.BoreTime = 100000; L.LifeTime = 5000; ") +
                                      c.settings);
    m_Calls.m_Calls.clear();
    DrawAt(effect, c.age);
    const std::vector<SLoggedObjectCall> frames = m_Calls.Of("SetAnimFrame");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].animation, c.animation);
    EXPECT_EQ(frames[0].frame, c.frame);
    EXPECT_EQ(frames[0].pObject, effect->GetLayerObject(0));
  }
}

TEST_F(ObjLayerDrawTest, AnAnimationPastTheObjectsPlaysItsLast) {
  struct SCase {
    LONG chosen;
    LONG played;
  };
  const SCase cases[] = {{7, 2}, {3, 2}, {2, 2}, {1, 1}, {-1, 0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    CParticleEffect* effect = Objects("L.BoreTime = 100000; L.LifeTime = 5000;");
    ASSERT_EQ(Layer(effect)->GetAnimation(), -1);
    Layer(effect)->SetAnimation(c.chosen);
    m_Calls.m_Calls.clear();
    DrawAt(effect, 100);
    const std::vector<SLoggedObjectCall> frames = m_Calls.Of("SetAnimFrame");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].animation, c.played);
  }
}

TEST_F(ObjLayerDrawTest, TheObjectComesFromTheProviderItsNameChooses) {
  struct SCase {
    const char* name;
    LONG value;
  };
  const SCase cases[] = {
      {"particle/Box.gobj", kObjectLayerFallbackValue},
      {"PARTICLE\\Box.gobj", kObjectLayerFallbackValue},
      {"Particle\\Box.gobj", kObjectLayerFallbackValue},
      // Shorter than nine characters, or without the separator: the main
      // provider.
      {"particle", kObjectLayerMainValue},
      {"particleXBox.gobj", kObjectLayerMainValue},
      {"Models\\Box.gobj", kObjectLayerMainValue},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CParticleEffect* effect =
        Effect(std::string("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"") + c.name + "\";");
    CW3Object* object = effect->GetLayerObject(0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetModelValue(), c.value);
  }
  // A name no provider has: no object, nothing drawn.
  CParticleEffect* missing = Effect("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"Models\\None.gobj\";");
  EXPECT_EQ(missing->GetLayerObject(0), nullptr);
  m_Calls.m_Calls.clear();
  DrawAt(missing, 10);
  EXPECT_TRUE(m_Calls.m_Calls.empty());
}

TEST_F(ObjLayerDrawTest, InstancesArePlacedTurnedScaledAndTinted) {
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 0.0f, 0.0f, 5.0f);
  CParticleEffect* effect = Objects(
      "L.BoreTime = 100000; L.LifeTime = 1000; L.EPosX = 2; L.DirY = 4; L.ScaleX = 2; L.ScaleXYZ = 3;"
      " L.EScaleXYZ = 0.5; L.AngleY = 90; L.ColorA = 1; L.ColorR = 0.5; L.GColorG = 0.25; L.EColorB = 0;");
  m_Calls.m_Calls.clear();
  effect->SetTime(0, 250);
  effect->Update(&world, 0);
  effect->Render(&world, 0xFFFFFFFFu, 0.8f, 0.5f);
  const std::vector<SLoggedObjectCall> draws = m_Calls.Of("Draw");
  ASSERT_EQ(draws.size(), 1u);
  const D3DXMATRIX& w = draws[0].world;
  // A quarter of its way up, moved by the placement.
  EXPECT_NEAR(w._41, 2.0f, 1e-5f);
  EXPECT_NEAR(w._42, 1.0f, 1e-5f);
  EXPECT_NEAR(w._43, 5.0f, 1e-5f);
  // Turned a quarter about y: its x axis (3 long) points along -z.
  EXPECT_NEAR(w._11, 0.0f, 1e-5f);
  EXPECT_NEAR(w._13, -3.0f, 1e-5f);
  EXPECT_NEAR(w._22, 1.5f, 1e-5f);
  // Alpha 1 x 0.5 opacity; red 0.5 x 0.8; green 0.25 x 0.8; blue 0.
  EXPECT_EQ(draws[0].colour, 0x7F663300u);
  EXPECT_FLOAT_EQ(draws[0].alpha, 0.5f);
  EXPECT_FLOAT_EQ(draws[0].brightness, 0.8f);
}

TEST_F(ObjLayerDrawTest, TheRandomTableWalkIsTheSameBeforeAndAfterEachDraw) {
  CParticleEffect* still = Objects("L.LifeTime = 1000; L.BoreTime = 100;");
  m_Calls.m_Calls.clear();
  DrawAt(still, 300);
  const std::vector<SLoggedObjectCall>& calls = m_Calls.m_Calls;
  ASSERT_EQ(calls.size(), 8u);
  for (std::size_t i = 1; i + 1 < calls.size(); i += 2) {
    SCOPED_TRACE(i);
    ASSERT_EQ(calls[i].what, "Draw");
    ASSERT_EQ(calls[i + 1].what, "SetAnimFrame");
    // What the draw did to the walk is undone; the next instance starts a
    // new walk.
    EXPECT_EQ(calls[i + 1].walk.lLastKey, calls[i].walk.lLastKey);
    EXPECT_EQ(calls[i + 1].walk.lIndex, calls[i].walk.lIndex);
    EXPECT_EQ(calls[i + 1].walk.lOffset, calls[i].walk.lOffset);
    EXPECT_TRUE(calls[i + 1].walk.bRestart);
  }
  // The places are those of a drawing whose objects leave the table alone,
  // even when an object walks the table with the next instance's key.
  CParticleEffect* effect = Objects("L.LifeTime = 1000; L.BoreTime = 100; L.EPosX = rnd; L.DirY = rnd;");
  m_Calls.m_Calls.clear();
  m_Calls.m_nDisturbKey = 100;
  DrawAt(effect, 300);
  std::vector<float> first;
  for (const SLoggedObjectCall& call : m_Calls.Of("Draw")) first.push_back(call.world._41 + call.world._42);
  ASSERT_EQ(first.size(), 4u);
  m_Calls.m_bDisturb = false;
  m_Calls.m_Calls.clear();
  DrawAt(effect, 300);
  const std::vector<SLoggedObjectCall> calm = m_Calls.Of("Draw");
  ASSERT_EQ(calm.size(), first.size());
  for (std::size_t i = 0; i < calm.size(); ++i) EXPECT_EQ(calm[i].world._41 + calm[i].world._42, first[i]) << i;
}

TEST_F(ObjLayerDrawTest, TheGroundPassDrawsOnlyEffectObjects) {
  m_Main.Put("Fx\\Ring.efx", EffectFileOf("GlobalLengthInMS = 0; S = DirParticle(dmAdd);"));
  struct SCase {
    const char* object;
    std::size_t normal;
    std::size_t ground;
  };
  const SCase cases[] = {{"Models\\Box.gobj", 2, 0}, {"Fx\\Ring.efx", 2, 2}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.object);
    CParticleEffect* effect =
        Effect(std::string("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"") + c.object + "\";");
    effect->SetTransform(&m_Identity);
    CParticleLayer* layer = effect->GetLayer(0);
    for (DWORD flags : {0u, kParticlePassFilter | kParticlePassGround}) {
      effect->GetDrawSettings().dwPassFlags = flags;
      m_Calls.m_Calls.clear();
      layer->Render(500, false, 0xFFFFFFFFu, 1.0f, 1.0f);
      EXPECT_EQ(m_Calls.Of("Draw").size(), flags == 0 ? c.normal : c.ground) << flags;
    }
    effect->GetDrawSettings() = SParticleDrawSettings();
  }
}

TEST_F(ObjLayerDrawTest, StatesComeBackAfterTheDrawing) {
  CParticleEffect* effect = Objects("");
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 77);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  effect->SetTransform(&m_Identity);
  effect->GetLayer(0)->Render(500, false, 0xFFFFFFFFu, 1.0f, 1.0f);
  // The alpha reference is the one of the 3-D blend preset the drawing
  // starts with.
  DWORD value = 0;
  m_pDevice->GetRenderStateCached(D3DRS_ALPHAREF, &value);
  EXPECT_EQ(value, 8u);
  m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
}

TEST_F(ObjLayerDrawTest, ObjectsAreGivenBackWhenTheEffectGoes) {
  CW3ObjectManager* manager = m_pDevice->GetObjectManager();
  CW3Object* held = nullptr;
  ASSERT_EQ(m_pDevice->LoadObject(&held, &m_Main, "Models\\Box.gobj", true, 1, false, &m_Fallback), XXX_OK);
  ASSERT_EQ(manager->GetUseCount(held), 1);
  {
    CParticleEffect* effect = Effect(
        "GlobalLengthInMS = 0; A = ObjLayer(dmBlend); A.Object = \"Models\\Box.gobj\";"
        " B = ULObjLayer(dmAdd); B.Object = \"Models\\Box.gobj\";");
    EXPECT_EQ(effect->GetLayerObject(0), held);
    EXPECT_EQ(manager->GetUseCount(held), 3);
    // Compiling again lets go of the first objects.
    ASSERT_TRUE(g_PmsCompiler.Compile(effect));
    EXPECT_EQ(manager->GetUseCount(held), 3);
    m_Effects.clear();
  }
  EXPECT_EQ(manager->GetUseCount(held), 1);
  EXPECT_EQ(m_pDevice->ReleaseObject(held), XXX_OK);
  EXPECT_EQ(manager->GetEntryCount(), 0);
}

// The effect an object's drawing draws again, and how often the object
// calls were asked to draw.
struct SNestedDraw {
  std::vector<CParticleEffect*> chain;
  std::size_t next = 0;
};

void DrawNextEffect(void* context) {
  auto* nested = static_cast<SNestedDraw*>(context);
  if (nested->next >= nested->chain.size()) return;
  CParticleEffect* effect = nested->chain[nested->next++];
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  effect->Render(&identity, 0xFFFFFFFFu, 1.0f, 1.0f);
}

TEST_F(ObjLayerDrawTest, AnEffectDoesNotDrawAgainInsideItsOwnDrawing) {
  CParticleEffect* effect = Objects("L.LifeTime = 1000; L.BoreTime = 100;");
  SNestedDraw nested;
  for (int i = 0; i < 8; ++i) nested.chain.push_back(effect);
  m_Calls.m_pOnDraw = DrawNextEffect;
  m_Calls.m_pContext = &nested;
  m_Calls.m_Calls.clear();
  DrawAt(effect, 300);
  // Four instances, each trying to draw the effect again.
  EXPECT_EQ(m_Calls.Of("Draw").size(), 4u);
  EXPECT_EQ(nested.next, 4u);
  m_Calls.m_pOnDraw = nullptr;
  // The effect draws as before afterwards.
  m_Calls.m_Calls.clear();
  DrawAt(effect, 300);
  EXPECT_EQ(m_Calls.Of("Draw").size(), 4u);
}

TEST_F(ObjLayerDrawTest, EffectsDrawAtMostFourDeepOneInsideTheOther) {
  SNestedDraw nested;
  for (int i = 0; i < 6; ++i) nested.chain.push_back(Objects("L.BoreTime = 100000; L.LifeTime = 1000;"));
  for (CParticleEffect* effect : nested.chain) {
    effect->SetTime(0, 10);
    effect->SetTransform(&m_Identity);
  }
  m_Calls.m_pOnDraw = DrawNextEffect;
  m_Calls.m_pContext = &nested;
  m_Calls.m_Calls.clear();
  DrawNextEffect(&nested);
  m_Calls.m_pOnDraw = nullptr;
  // The first four draw their instance; the fifth is refused.
  EXPECT_EQ(m_Calls.Of("Draw").size(), 4u);
  EXPECT_EQ(nested.next, 5u);
}

TEST_F(ObjLayerDrawTest, EffectsThatNameThemselvesOrEachOtherAreLoadedOnce) {
  SetParticleObjectCalls(nullptr);
  m_Main.Put("Fx\\Self.efx", EffectFileOf("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"Fx\\SELF.efx\";"
                                          " L.LifeTime = 1000; S = DirParticle(dmAdd);"));
  m_Main.Put("Fx\\A.efx", EffectFileOf("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"Fx\\B.efx\";"));
  m_Main.Put("Fx\\B.efx", EffectFileOf("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"Fx\\A.efx\";"));
  for (int i = 1; i <= 6; ++i) {
    const std::string next = "Fx\\C" + std::to_string(i + 1) + ".efx";
    m_Main.Put("Fx\\C" + std::to_string(i) + ".efx",
               EffectFileOf("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"" + next + "\";"));
  }
  CW3ObjectManager* manager = m_pDevice->GetObjectManager();
  struct SCase {
    const char* name;
    int objects;  // in the manager while the first is held
    int depth;    // effects down to the one whose layer has no object
  };
  const SCase cases[] = {{"Fx\\Self.efx", 1, 1}, {"Fx\\A.efx", 2, 2}, {"Fx\\C1.efx", 5, 5}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CW3Object* object = nullptr;
    ASSERT_EQ(m_pDevice->LoadObject(&object, &m_Main, c.name, true, 1, false, &m_Fallback), XXX_OK);
    EXPECT_EQ(manager->GetEntryCount(), c.objects);
    int depth = 0;
    for (CW3Object* at = object; at != nullptr; ++depth) {
      ASSERT_NE(at->GetEffectLink(), nullptr);
      at = at->GetEffectLink()->GetEffect()->GetLayerObject(0);
    }
    EXPECT_EQ(depth, c.depth);
    // Drawn through the engine's objects, the chain ends.
    ClearCalls();
    EXPECT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
    EXPECT_EQ(m_pDevice->ReleaseObject(object), XXX_OK);
    EXPECT_EQ(manager->GetEntryCount(), 0);
  }
  // The same from an effect that is not an object.
  CParticleEffect* effect = Effect("GlobalLengthInMS = 0; L = ObjLayer(dmBlend); L.Object = \"Fx\\Self.efx\";");
  EXPECT_EQ(manager->GetEntryCount(), 1);
  DrawAt(effect, 50);
  m_Effects.clear();
  EXPECT_EQ(manager->GetEntryCount(), 0);
  SetParticleObjectCalls(&m_Calls);
}

}  // namespace

namespace {

// The emitter paths of the kinds that draw one: Length 200 gives five
// points at x = 0, 0.25, ... 1; "EPosY = Time" shows the time each point
// was evaluated at, "EPosX = Ramp" its x.
TEST_F(ObjLayerDrawTest, EmitterPathsAreLineStripsOfTheirEmitterPositions) {
  CCurveList curves;
  auto ramp = std::make_unique<CCurve>();
  ramp->SetName("Ramp");
  ramp->SetId(1);
  ramp->SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
  curves.Add(std::move(ramp));
  curves.SetNextId(2);
  struct SCase {
    const char* kind;
    bool keyed;
    bool drawn;
  };
  const SCase cases[] = {
      {"DirParticle", true, true},         {"ULDirParticle", false, true}, {"TrackedDirParticle", false, true},
      {"ObjLayer", false, true},           {"ULObjLayer", false, true},    {"Explosion", false, false},
      {"ULDirParticle2", false, false},    {"SphereLayer", false, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.kind);
    CParticleEffect* effect = Effect(std::string("GlobalLengthInMS = 0; L = ") + c.kind +
                                         "(dmBlend); L.Length = 200; L.EPosX = Ramp; L.EPosY = Time;",
                                     curves);
    m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
    ClearCalls();
    effect->GetLayer(0)->DrawPath(false, 0.0f);
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    if (!c.drawn) {
      EXPECT_TRUE(draws.empty());
      continue;
    }
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].method, "DrawPrimitiveUP");
    EXPECT_EQ(draws[0].type, D3DPT_LINESTRIP);
    EXPECT_EQ(draws[0].primitiveCount, 4u);
    EXPECT_EQ(draws[0].stride, 12u);
    EXPECT_EQ(draws[0].fvf, static_cast<DWORD>(D3DFVF_XYZ));
    EXPECT_EQ(draws[0].textures[0], 0u);
    ASSERT_EQ(draws[0].vertices.size(), 5u * 12u);
    for (int i = 0; i < 5; ++i) {
      float xyz[3];
      std::memcpy(xyz, draws[0].vertices.data() + 12 * i, sizeof xyz);
      EXPECT_FLOAT_EQ(xyz[0], 0.25f * static_cast<float>(i)) << i;
      EXPECT_FLOAT_EQ(xyz[1], c.keyed ? 50.0f * static_cast<float>(i) : 0.0f) << i;
    }
    DWORD lighting = 0;
    m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  }
  // A layer of no length, or of less than 50 ms (one point), draws none.
  for (const char* length : {"0", "49"}) {
    CParticleEffect* effect =
        Effect(std::string("GlobalLengthInMS = 0; L = DirParticle(dmBlend); L.Length = ") + length + ";");
    ClearCalls();
    effect->GetLayer(0)->DrawPath(false, 0.0f);
    EXPECT_TRUE(XxxD3DNullDraws().empty()) << length;
  }
}

}  // namespace
