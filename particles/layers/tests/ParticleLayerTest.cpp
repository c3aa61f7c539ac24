// The layer base: parameters bound by full name, the track, play modes, the
// layer type table, control and dummy node matrices, blend modes and the
// text forms of the inspection tools.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/W3FogParams.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/W3AnimSet.h"
#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/PmsCompiler.h"
#include "particles/effect/PmsNode.h"
#include "particles/layers/DirParticleLayer.h"
#include "particles/layers/LayerBlend.h"
#include "particles/layers/ParticleLayer.h"
#include "particles/layers/ParticleLayerTypes.h"

namespace {

// The strip is handed over before Load because the track writes its points while loading; set
// afterwards it would stay empty. Null curves stand for an empty curve list. A script that does
// not compile still gives 0 from Load, so tests that need a clean compile check g_PmsCompiler's
// error text themselves. EXPECT is used because ASSERT cannot leave a function that returns a
// value.
std::unique_ptr<CParticleEffect> LoadLayers(const std::string& script, const CCurveList* curves = nullptr,
                                      CW3LineStrip* strip = nullptr) {
  auto effect = std::make_unique<CParticleEffect>();
  effect->SetTargetObject(strip);
  CCurveList none;
  const std::vector<BYTE> file = WriteEffectFile(script, curves != nullptr ? *curves : none);
  EXPECT_EQ(effect->Load(file.data(), static_cast<UINT>(file.size()), "layer.efx"), 0u);
  return effect;
}

// FindParam takes the short name within the layer, while the parameter itself carries the full
// name with the layer's name in front. The index it returns is a position in the layer type's
// parameter table.
TEST(ParticleLayer, ParametersBindByFullName) {
  CCurveList curves;
  auto curve = std::make_unique<CCurve>();
  curve->SetName("SizeCurve");
  curve->SetPoints({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
  curves.Add(std::move(curve));
  auto effect = LoadLayers("Smoke = DirParticle(dmBlend); Smoke.Length = 500; Smoke.ScaleX = SizeCurve;", &curves);
  ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
  const CParticleLayer* smoke = effect->GetLayer(0);
  const int length = smoke->FindParam("Length");
  // The position in the table is pinned, so inserting a parameter ahead of Length fails here.
  ASSERT_EQ(length, 10);
  const CLayerParameter& param = smoke->GetParameter(length);
  EXPECT_EQ(param.GetName(), "Smoke.Length");
  ASSERT_EQ(param.GetNode()->GetKind(), PMS_NODE_CONSTANT);
  // A constant ignores both the x and the random key, so 0.3 and 77 make no difference to the 500.
  EXPECT_EQ(param.Evaluate(0.3f, 77), 500.0f);
  EXPECT_EQ(smoke->GetLayerLength(), 500);
  // The curve is followed at the x the layer passes.
  const int scale = smoke->FindParam("ScaleX");
  // x = 0.25 lies halfway between the points (0, 0) and (0.5, 1), which gives 0.5; x = 0.5 falls
  // on the peak.
  EXPECT_EQ(smoke->GetParam(scale, 0.25f, 0), 0.5f);
  EXPECT_EQ(smoke->GetParam(scale, 0.5f, 0), 1.0f);
  // Defaults, and the text parameters without text.
  EXPECT_EQ(smoke->GetParam(smoke->FindParam("ColorA"), 0.0f, 0), 0.5f);
  EXPECT_EQ(smoke->GetParam(smoke->FindParam("DirLen"), 0.0f, 0), -1.0f);
  EXPECT_STREQ(smoke->GetTextParam(smoke->FindParam("Texture")), "");
  // Null means that the parameter is not a text one. A text parameter without text gives an empty
  // string instead, so callers can tell the two apart.
  EXPECT_EQ(smoke->GetTextParam(length), nullptr);
  // The DirParticle table has 62 entries, so 61 is the last valid index.
  EXPECT_EQ(smoke->GetParameter(61).GetName(), "Smoke.MapVDiv");

  // A parameter's name exists once the statement that creates its layer has run. Used earlier it
  // is an error, and that error costs the whole script: the layer statement after it is valid, yet
  // no layer is left.
  auto before = LoadLayers("Smoke.Length = 500; Smoke = DirParticle(dmBlend);");
  EXPECT_STREQ(g_PmsCompiler.GetErrorText(), "PMS: (ERROR) Smoke.Length : invalid variable name in line 1");
  EXPECT_EQ(before->GetLayerCount(), 0);
}

TEST(ParticleLayer, CommonParametersSetTheBaseFields) {
  struct SCase {
    const char* statement;
    INT length;
    LONG playMode;
  };
  // Length and play mode are floats in the script and are cut to whole numbers: pmPingPong + 0.9
  // is 3.9 and becomes 3, and 250.7 becomes 250. Modes outside 0 to 6 fall back to 0, while a
  // negative length becomes 0 and not the default 1000.
  const SCase cases[] = {
      {"", 1000, 0},
      {"L.PlayMode = 9;", 1000, 0},
      {"L.PlayMode = pmReverseLoop;", 1000, 6},
      {"L.PlayMode = 7;", 1000, 0},
      {"L.PlayMode = 0 - 1;", 1000, 0},
      {"L.PlayMode = pmPingPong + 0.9;", 1000, 3},
      {"L.Length = 0 - 5;", 0, 0},
      {"L.Length = 250.7;", 250, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.statement);
    auto effect = LoadLayers(std::string("L = DirParticle(dmAdd); ") + c.statement);
    ASSERT_EQ(effect->GetLayerCount(), 1);
    EXPECT_EQ(effect->GetLayer(0)->GetLayerLength(), c.length);
    EXPECT_EQ(effect->GetLayer(0)->GetPlayMode(), c.playMode);
  }
  // A flag counts as set for a value other than 1 too, as DeathWithFade = 2 shows. The control
  // node and the dummy node keep separate parts, so the rotation switch of one leaves the other
  // alone.
  auto flags = LoadLayers(
      "L = DirParticle(dmAdd); L.EUseWorldRotation = 1; L.DeathWithLast = 0; L.DeathWithFade = 2; "
      "L.EFollowDummy = 1; L.EFollowCtrl = 1; L.EUseCtrlRotation = 0; L.EUseDummyRotation = 1;");
  const CParticleLayer* layer = flags->GetLayer(0);
  EXPECT_TRUE(layer->GetUseWorldRotation());
  EXPECT_FALSE(layer->GetDeathWithLast());
  EXPECT_TRUE(layer->GetDeathWithFade());
  EXPECT_TRUE(layer->GetFollowDummy());
  EXPECT_TRUE(layer->GetFollowControl());
  EXPECT_EQ(layer->GetControlParts().bUseRotation, 0);
  EXPECT_EQ(layer->GetDummyParts().bUseRotation, 1);
  // EFollowDummy does not switch on the translation part; that stays off unless the script asks
  // for it.
  EXPECT_EQ(layer->GetDummyParts().bUseTranslation, 0);
}

TEST(ParticleLayer, TrackFillsTheTargetStripOnce) {
  struct SCase {
    const char* script;
    UINT count;
  };
  // The point count is held between 1 and 128, and a script that says nothing of the track still
  // yields one point. A negative count ends at the upper limit, not at 1.
  const SCase cases[] = {
      {"x = 1;", 1},
      {"Track.ControlNum = 0;", 1},
      {"Track.ControlNum = 1;", 1},
      {"Track.ControlNum = 128;", 128},
      {"Track.ControlNum = 129;", 128},
      {"Track.ControlNum = 200;", 128},
      {"Track.ControlNum = 0 - 1;", 128},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.script);
    CW3LineStrip strip;
    auto effect = LoadLayers(c.script, nullptr, &strip);
    ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
    ASSERT_EQ(strip.GetCount(), c.count);
    EXPECT_EQ(strip.GetPoint(0).nKey, 0);
  }
  CW3LineStrip strip;
  auto effect = LoadLayers("Track.ControlNum = 3; Track.LengthInMS = 1000; Track.EPosX = Time; Track.EPosZ = 0 - 2;",
                     nullptr, &strip);
  ASSERT_EQ(strip.GetCount(), 3u);
  // The points spread evenly from 0 to the track's length with both ends included: three points
  // over 1000 ms lie 1000 / (3 - 1) = 500 ms apart. Time in a track expression is that key in
  // milliseconds, not a fraction, so x equals the key.
  const INT keys[] = {0, 500, 1000};
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(strip.GetPoint(i).nKey, keys[i]);
    EXPECT_EQ(strip.GetPoint(i).vPosition.x, static_cast<float>(keys[i]));
    EXPECT_EQ(strip.GetPoint(i).vPosition.z, -2.0f);
  }
  EXPECT_EQ(effect->GetTrack().GetLength(), 1000);
  // A strip set after loading receives nothing.
  CW3LineStrip late;
  effect->SetTargetObject(&late);
  EXPECT_EQ(late.GetCount(), 0u);
}

TEST(ParticleLayer, PlayModesWithLengthOneThousand) {
  struct SCase {
    LONG mode;
    DWORD time;
    float value;
  };
  // Past the end, play once gives -11, a value outside the 0 to 1 range that marks the layer as
  // over, while the last-frame mode holds 1. Ping-pong turns round on odd passes: 1250 is 0.25
  // into the second pass and gives 1 - 0.25 = 0.75, while 2250 is in the third and gives 0.25.
  // Reverse once stays at 0 after its end, unlimited keeps growing past 1, and an unknown mode
  // gives 0.
  const SCase cases[] = {
      {PARTICLE_PLAY_ONCE, 500, 0.5f},
      {PARTICLE_PLAY_ONCE, 1000, 1.0f},
      {PARTICLE_PLAY_ONCE, 1500, -11.0f},
      {PARTICLE_PLAY_ONCE_WITH_LAST_FRAME, 1500, 1.0f},
      {PARTICLE_PLAY_LOOP, 2500, 0.5f},
      {PARTICLE_PLAY_PING_PONG, 1250, 0.75f},
      {PARTICLE_PLAY_PING_PONG, 2250, 0.25f},
      {PARTICLE_PLAY_REVERSE_ONCE, 250, 0.75f},
      {PARTICLE_PLAY_REVERSE_ONCE, 1500, 0.0f},
      {PARTICLE_PLAY_REVERSE_LOOP, 1250, 0.75f},
      {PARTICLE_PLAY_UNLIMITED, 2500, 2.5f},
      {7, 500, 0.0f},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(CParticleLayer::PlayModeTime(1000, c.time, c.mode), c.value) << c.mode << " at " << c.time;
  }
  // A length of zero has no fraction to compute, so the result is 0 in each of the seven modes,
  // even in play once at a time past the end.
  for (LONG mode = 0; mode <= 6; ++mode) EXPECT_EQ(CParticleLayer::PlayModeTime(0, 1500, mode), 0.0f) << mode;
  auto effect = LoadLayers("L = DirParticle(dmBlend); L.PlayMode = pmPingPong;");
  // GetTimeValue applies the layer's own mode and length; the script sets no length, so the
  // default 1000 turns 1250 into 0.75 as in the table above.
  EXPECT_EQ(effect->GetLayer(0)->GetTimeValue(1250), 0.75f);
}

TEST(ParticleLayer, TypeTableFindsByNameAndTag) {
  // Both lookups return an index into the type table, or -1 when nothing matches. Names compare
  // with case, and a null name counts as unknown. GetLayerType answers an index outside 0 to 13
  // with null, so its result needs a check before use.
  EXPECT_EQ(FindLayerTypeByTag(0x5052544Cu), 0);
  EXPECT_EQ(FindLayerTypeByTag(0x5444504Cu), 12);
  EXPECT_EQ(FindLayerTypeByTag(0x12345678u), -1);
  EXPECT_EQ(FindLayerTypeByName("dirparticle"), -1);
  EXPECT_EQ(FindLayerTypeByName(nullptr), -1);
  EXPECT_EQ(GetLayerType(14), nullptr);
  EXPECT_EQ(GetLayerType(-1), nullptr);
  // The order matters: a name's place here is its expected index in the type table, and the
  // parameter counts and lengths below follow the same order.
  const char* const names[kParticleLayerTypeCount] = {
      "DirParticle", "Explosion",        "ULDirParticle", "ULDirParticle2", "SphereLayer",
      "TrackedDirParticle", "ObjLayer", "ULObjLayer", "PathLayer",     "TrackedPathLayer",
      "GroundLayer", "ULGroundLayer",    "ThunderLayer",  "TrackedThunderLayer"};
  std::string script;
  // Layer i of the script is built from type i, which lets one index serve the layer, its name and
  // its table entry further down.
  for (int i = 0; i < kParticleLayerTypeCount; ++i) {
    EXPECT_EQ(FindLayerTypeByName(names[i]), i);
    script += "L" + std::to_string(i) + " = " + names[i] + "(dmBlend);";
  }
  auto effect = LoadLayers(script);
  ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
  ASSERT_EQ(effect->GetLayerCount(), kParticleLayerTypeCount);
  // Every kind has its parameter table; the streams' length is the life
  // of their sprites or quads, the object ring's the life of its objects.
  const int params[kParticleLayerTypeCount] = {62, 64, 60, 71, 49, 46, 50, 69, 41, 19, 47, 53, 46, 22};
  const DWORD lengths[kParticleLayerTypeCount] = {0, 0, 400, 100, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0};
  for (int i = 0; i < kParticleLayerTypeCount; ++i) {
    const CParticleLayer* layer = effect->GetLayer(i);
    EXPECT_EQ(layer->GetTypeTag(), GetLayerType(i)->dwTag) << names[i];
    EXPECT_EQ(layer->GetParamCount(), params[i]) << names[i];
    EXPECT_EQ(layer->GetLength(), lengths[i]) << names[i];
  }
}

// A set with one animation of ten frames and two nodes, "Root" and "Hand";
// frame f of "Hand" is a turn of 90 degrees about z, scales 2, 3, 4 and
// the translation (10 + f, 20, 30).
CW3AnimSet StubAnimSet() {
  CW3AnimSet set;
  SW3Animation animation;
  animation.iFrameCount = 10;
  for (const char* name : {"Root", "Hand"}) {
    SW3NodeTrack track;
    track.strName = name;
    for (int f = 0; f < 10; ++f) {
      SW3Matrix16 m;
      if (std::string(name) == "Root") {
        m.af[0] = m.af[5] = m.af[10] = m.af[15] = 1.0f;
      } else {
        // Each of the first three rows is a unit axis times its scale: 2 * (0, 1, 0), 3 * (-1, 0,
        // 0) and 4 * (0, 0, 1). The scale can therefore be read back as the row lengths. The last
        // row holds the translation.
        const float rows[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 10.0f + static_cast<float>(f), 20, 30, 1};
        for (int i = 0; i < 16; ++i) m.af[i] = rows[i];
      }
      track.Matrices.push_back(m);
    }
    animation.NodeTracks.push_back(track);
  }
  set.m_Animations.push_back(animation);
  set.ResizeNodeCache();
  return set;
}

// Fills the matrix row by row in reading order. It takes sixteen values: more would write past the
// matrix, and fewer would leave elements unset.
D3DXMATRIX Rows(std::initializer_list<float> values) {
  D3DXMATRIX m;
  int i = 0;
  for (float v : values) m.m[i / 4][i % 4] = v, ++i;
  return m;
}

TEST(ParticleLayer, NodeMatricesOfAStubAnimationSet) {
  CW3AnimSet set = StubAnimSet();
  const SParticleAnimSource source{&set, 1, 10};
  // The result is the node's position among the animation's tracks. The name must match in full
  // and in case, and an animation index outside the set gives -1 just as an unknown name does.
  EXPECT_EQ(CParticleLayer::FindNodeIn(source, 0, "Hand"), 1);
  EXPECT_EQ(CParticleLayer::FindNodeIn(source, 0, "Han"), -1);
  EXPECT_EQ(CParticleLayer::FindNodeIn(source, 0, "hand"), -1);
  EXPECT_EQ(CParticleLayer::FindNodeIn(source, 1, "Hand"), -1);
  EXPECT_EQ(CParticleLayer::FindNodeIn(source, -1, "Hand"), -1);

  SParticleDrawSettings settings;
  settings.iAnimation = 0;
  settings.iFrame = 5;
  struct SCase {
    BYTE scale, rotation, translation;
    D3DXMATRIX expected;
  };
  // The node matrix is taken apart and rebuilt from the chosen parts, with a part left out
  // replaced by its identity. At frame 5 the translation's x is 10 + 5 = 15. Scale alone puts the
  // row lengths 2, 3, 4 on the diagonal; rotation alone gives the rows divided by those lengths.
  const SCase cases[] = {
      {1, 1, 1, Rows({0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 15, 20, 30, 1})},
      {1, 1, 0, Rows({0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
      {1, 0, 0, Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
      {0, 1, 0, Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {0, 0, 1, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 15, 20, 30, 1})},
      {0, 0, 0, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.scale) << int(c.rotation) << int(c.translation));
    SParticleNodeParts parts;
    parts.bUseScale = c.scale;
    parts.bUseRotation = c.rotation;
    parts.bUseTranslation = c.translation;
    D3DXMATRIX out;
    ASSERT_TRUE(CParticleLayer::NodeMatrix(source, settings, 0, 1, &parts, &out));
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out.m[r][k], c.expected.m[r][k]) << r << "," << k;
  }
  SParticleNodeParts parts;
  parts.bUseScale = 0;
  D3DXMATRIX out;
  ASSERT_TRUE(CParticleLayer::NodeMatrix(source, settings, 0, 1, &parts, &out));
  // Leaving the scale out of the matrix does not stop it from being measured: parts still receives
  // the scale and translation found in the node.
  EXPECT_FLOAT_EQ(parts.vScale.y, 3.0f);
  EXPECT_FLOAT_EQ(parts.vTranslation.x, 15.0f);
  // A node of -1, which is what a failed lookup returns, gives false, so the two calls can be
  // chained if the result is checked.
  EXPECT_FALSE(CParticleLayer::NodeMatrix(source, settings, 0, -1, &parts, &out));

  // Ages go back 0.03 frames a millisecond and wrap by the frame count.
  struct SAge {
    INT current, age;
    float x;
  };
  // The step back is cut to whole frames before it is subtracted: 34 ms is 1.02 frames, so frame 9
  // goes to 8 and x is 18. Frame 25 aged 100 ms is 25 - 3 = 22, which wraps to 2. A result below
  // zero does not wrap round to the end: 2 - 6 = -4 gives frame 0, hence x = 10.
  const SAge ages[] = {{5, 0, 15}, {5, 100, 12}, {25, 100, 12}, {2, 200, 10}, {9, 34, 18}};
  // With the translation alone switched on, _41 is 10 plus the frame, so it shows which frame was
  // picked.
  parts.bUseScale = 0;
  parts.bUseRotation = 0;
  parts.bUseTranslation = 1;
  for (const SAge& a : ages) {
    settings.iFrame = a.current;
    ASSERT_TRUE(CParticleLayer::NodeMatrix(source, settings, a.age, 1, &parts, &out));
    EXPECT_EQ(out._41, a.x) << a.current << " aged " << a.age;
  }
}

TEST(ParticleLayer, ControlNameTheModelLacksLeavesNoControlNode) {
  auto effect = LoadLayers("L = DirParticle(dmBlend);");
  CParticleLayer* layer = effect->GetLayer(0);
  EXPECT_EQ(layer->FindControl("Hand"), -1);  // no per-draw model
  EXPECT_EQ(layer->GetControlNode(), -1);
  D3DXMATRIX out;
  // Without a node the matrix calls report false, so a caller has to test the result before using
  // the matrix.
  EXPECT_FALSE(layer->GetControlMatrix(0, &out));
  EXPECT_FALSE(layer->GetDummyMatrix(0, &out));
}

TEST(ParticleLayer, BlendModesWriteTheirStatesAndRestoreWritesTheAlphaBlend) {
  struct SCase {
    DWORD mode;
    DWORD source, dest, operation;
  };
  // A value that no blend mode writes, put into the three states beforehand, so that a state left
  // alone can be told from one that was written.
  constexpr DWORD kUntouched = 0xDEADu;
  // Mode 1 differs from mode 0 in the destination factor alone, and modes 2 and 3 differ from it
  // in the blend operation alone. Mode 4 is past the last mode and must write none of the three
  // states.
  const SCase cases[] = {
      {0, 5, 6, 1}, {1, 5, 2, 1}, {2, 5, 6, 2}, {3, 5, 6, 3}, {4, kUntouched, kUntouched, kUntouched},
  };
  for (const SCase& c : cases) {
    CW3Device device;
    for (D3DRENDERSTATETYPE state : {D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP}) {
      device.SetRenderStateCached(state, kUntouched);
    }
    SetLayerBlendMode(c.mode, &device);
    // This reference follows the device, so the checks after the restore read the new values
    // through it. The restore writes fixed values and does not bring back what was there before:
    // even after mode 4 the marker is replaced by 5, 6 and 1.
    const SW3StateFrame& frame = device.GetStateFrame();
    EXPECT_EQ(frame.renderStates[D3DRS_SRCBLEND], c.source) << c.mode;
    EXPECT_EQ(frame.renderStates[D3DRS_DESTBLEND], c.dest) << c.mode;
    EXPECT_EQ(frame.renderStates[D3DRS_BLENDOP], c.operation) << c.mode;
    RestoreLayerBlendMode(&device);
    EXPECT_EQ(frame.renderStates[D3DRS_SRCBLEND], 5u);
    EXPECT_EQ(frame.renderStates[D3DRS_DESTBLEND], 6u);
    EXPECT_EQ(frame.renderStates[D3DRS_BLENDOP], 1u);
  }
  // Names map to the mode number with case respected. An unknown name gives -1 and an unknown
  // number a null name.
  EXPECT_EQ(FindLayerBlendMode("dmSubRev"), 3);
  EXPECT_EQ(FindLayerBlendMode("dmadd"), -1);
  EXPECT_STREQ(GetLayerBlendModeName(1), "dmAdd");
  EXPECT_EQ(GetLayerBlendModeName(4), nullptr);
}

TEST(ParticleLayer, AdditiveLayerLendsTheEffectsFogOffTheSpriteBatch) {
  CW3Device device;
  CW3SpriteBatch batch;
  // The batch's fog and the effect's fog differ in their start, 1 against 10, and in the height
  // mode, so the checks can tell whose values ended up where.
  const SW3FogParams batchFog{1.0f, 2.0f, 1, 0.0f, false};
  batch.SetFog(&batchFog);
  for (const char* mode : {"dmAdd", "dmBlend"}) {
    SCOPED_TRACE(mode);
    // The effect lives for one turn of the loop, inside the lifetime of the device and the batch.
    // Its layers are destroyed with it, which the check of the device's resource list after the
    // loop depends on.
    CParticleEffect effect;
    effect.Bind(&device, &batch, nullptr, nullptr, 0);
    const std::vector<BYTE> file = WriteEffectFile(std::string("L = DirParticle(") + mode + ");", CCurveList());
    ASSERT_EQ(effect.Load(file.data(), static_cast<UINT>(file.size()), "fog"), 0u);
    const SW3FogParams effectFog{10.0f, 20.0f, 1, 0.5f, true};
    effect.SetFog(&effectFog);
    CParticleLayer* layer = effect.GetLayer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetDevice(), &device);
    layer->BeginBlend();
    if (std::string(mode) == "dmAdd") {
      EXPECT_EQ(batch.GetFog().iEnabled, 0);
      // What the layer saves is the effect's fog and not the one the batch held, which started at
      // 1.
      EXPECT_EQ(layer->GetSavedFog().fStart, 10.0f);
      EXPECT_EQ(device.GetStateFrame().renderStates[D3DRS_DESTBLEND], 2u);
    } else {
      // A blend layer leaves the fog on the batch as it is; switching it off belongs to the
      // additive mode.
      EXPECT_EQ(batch.GetFog().iEnabled, 1);
    }
    layer->EndBlend();
    EXPECT_EQ(batch.GetFog().iEnabled, 1);
    EXPECT_EQ(device.GetStateFrame().renderStates[D3DRS_DESTBLEND], 6u);
    if (std::string(mode) == "dmAdd") {
      // EndBlend puts the saved effect fog on the batch, so the batch's own earlier fog is gone
      // after an additive layer has drawn.
      EXPECT_EQ(batch.GetFog().fStart, 10.0f);
      EXPECT_TRUE(batch.GetFog().bHeightMode);
      // Puts the batch's first fog back, so that the dmBlend turn does not start with the effect's
      // fog.
      batch.SetFog(&batchFog);
    }
  }
  // The layers left the device's list with their effects.
  EXPECT_EQ(device.GetFirstResource(), nullptr);
}

TEST(ParticleLayer, PrintedFormsOfOneSmallTree) {
  CCurveList curves;
  auto curve = std::make_unique<CCurve>();
  curve->SetName("Fade");
  curve->SetPoints({{0.0f, 1.0f}, {1.0f, 0.0f}});
  curves.Add(std::move(curve));
  auto effect = LoadLayers("L = DirParticle(dmBlend); L.ScaleX = min(Fade, rnd * 2); L.Texture = \"spark.tga\";", &curves);
  ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
  const CParticleLayer* layer = effect->GetLayer(0);
  const int scale = layer->FindParam("ScaleX");
  std::string text;
  CParticleLayer::PrintExpression(layer->GetParameter(scale).GetNode(), &text);
  // Operators are printed in prefix form like functions, so rnd * 2 comes out as *( rnd , 2 ).
  // Constants have six decimals and curves appear by name. The spaces are part of the expected
  // text.
  EXPECT_EQ(text, "min(  Curve[\"Fade\"]  , *(  rnd  ,  2.000000  )  ) ");
  text.clear();
  CParticleLayer::PrintExpression(layer->GetParameter(layer->FindParam("Texture")).GetNode(), &text);
  EXPECT_EQ(text, " \"spark.tga\" ");
  text.clear();
  SPmsOperator op;
  op.iCode = PMS_OP_ABS;
  std::unique_ptr<CPmsNode> abs(CPmsNode::CreateOperator(op));
  std::unique_ptr<CPmsNode> frame(CPmsNode::CreateFrame("Frame"));
  // SetChild gets a bare pointer while both unique_ptrs keep their ownership, so the parent must
  // not delete its child. frame is declared later and is destroyed first.
  abs->SetChild(0, frame.get());
  CParticleLayer::PrintExpression(abs.get(), &text);
  // The one-operand form has a space before its bracket, unlike min( and *( above.
  EXPECT_EQ(text, "abs (  Frame  ) ");

  std::string all;
  layer->PrintParameters(&all);
  // The first 38 characters are exactly the expected text. They show that parameters are printed
  // in table order, including those the script did not set.
  EXPECT_EQ(all.substr(0, 38), "L.EControlName =  \"\" \nL.EFollowCtrl = ");
  EXPECT_NE(all.find("L.ScaleX = min(  Curve[\"Fade\"]  , *(  rnd  ,  2.000000  )  ) \n"), std::string::npos);
  std::string dump;
  layer->DumpParameterCode(&dump);
  // A section of the dump is a heading, the expression and the full name, with each line written
  // as a comment. The 1000 is the default length, since the script sets none.
  EXPECT_NE(dump.find("// -----------L.Length-------------\n//  1000.000000 \n// L.Length\n"), std::string::npos);
  EXPECT_NE(dump.find("// -----------L.ScaleX-------------\n// min("), std::string::npos);
}

}  // namespace
