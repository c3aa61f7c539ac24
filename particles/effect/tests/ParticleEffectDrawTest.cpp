// The effect object's drawing: the pass filter, the values it hands its
// layers, the per-draw settings it puts back, the dummy it selects,
// SetVariable, wireframe, the states it restores when a device call throws,
// and the lengths the simulation reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3Object.h"
#include "gameserver/server/SyncRand.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/PmsNode.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/ParticleLayer.h"

namespace {

// The probe's only parameter. Its index 0 is what GetLength reads and what ProbeLength binds to a
// script node.
const SLayerParameterInfo kProbeParameters[] = {{"Life", 100.0f, false}};

// A layer that draws nothing and notes what it was handed: the times it
// was drawn, the effect's colour variables at that moment, the device's
// fill mode and texture factor. Its own length is its "Life".
class CProbeLayer : public CParticleLayer {
 public:
  // A ground probe reports itself as a second-pass layer. A throwCode other than 0 makes each
  // Render end in an exception with that code.
  CProbeLayer(CParticleEffect* pEffect, const char* pszName, bool ground = false, DWORD throwCode = 0)
      : CParticleLayer(pEffect, pszName, kProbeParameters, 0x50524F42u), m_bGround(ground), m_dwThrow(throwCode) {}

  bool IsSecondPassLayer() const override { return m_bGround; }
  DWORD GetLength() const override {
    // Evaluated at x 0 and t 0 and truncated. A negative life answers 0, since the cast alone
    // would turn -1 into 4294967295.
    const LONG life = XxxCheckedFloatToInt(GetParam(0, 0.0f, 0), EXxxFloatConversion::kTruncate);
    return life < 0 ? 0 : static_cast<DWORD>(life);
  }
  // Everything is noted during the call, because the effect puts its settings and the device's
  // states back before the test gets control again.
  void Render(INT time, bool, D3DCOLOR colour, float brightness, float opacity) override {
    ++m_nDraws;
    m_nTime = time;
    m_Colour = colour;
    m_fBrightness = brightness;
    m_fOpacity = opacity;
    for (const char* name : {"PColorA", "PColorR", "PColorG", "PColorB", "ParamColorA", "ParamColorR",
                             "ParamColorG", "ParamColorB", "EffectScale"}) {
      // Nine values are appended per drawing, in the order of the names above; a second drawing
      // adds nine more behind them.
      m_Values.push_back(ValueOf(name));
    }
    if (m_pDevice != nullptr) {
      const SW3StateFrame& frame = m_pDevice->GetStateFrame();
      m_dwFillMode = frame.renderStates[D3DRS_FILLMODE];
      m_dwTextureFactor = frame.renderStates[D3DRS_TEXTUREFACTOR];
      m_dwColourOp = frame.stageStates[0][D3DTSS_COLOROP];
      m_dwAlphaRef = frame.renderStates[D3DRS_ALPHAREF];
    }
    m_dwSettingsStop = static_cast<DWORD>(m_pEffect->GetDrawSettings().iStopTime);
    // Thrown last, so a failing probe has already counted the drawing and noted its values.
    if (m_dwThrow != 0) throw CXxxException(m_dwThrow);
  }
  float ValueOf(const char* name) const {
    CPmsNodeTable& nodes = m_pEffect->GetNodes();
    const int index = nodes.Find(name);
    // -99 stands for a name the effect's table does not have, so a missing variable cannot pass
    // for one that is 0.
    return index < 0 ? -99.0f : nodes.GetAt(index)->Evaluate(0.0f, 0);
  }

  bool m_bGround;
  DWORD m_dwThrow;
  int m_nDraws = 0;
  INT m_nTime = 0;
  D3DCOLOR m_Colour = 0;
  float m_fBrightness = 0.0f;
  float m_fOpacity = 0.0f;
  std::vector<float> m_Values;
  DWORD m_dwFillMode = 0;
  DWORD m_dwTextureFactor = 0;
  DWORD m_dwColourOp = 0;
  DWORD m_dwAlphaRef = 0;
  DWORD m_dwSettingsStop = 0;
};

class ParticleEffectDrawTest : public ParticleDrawFixture {
 protected:
  // An effect of the script with probe layers added behind its own.
  CParticleEffect* ProbedEffect(std::vector<CProbeLayer*>* probes, std::initializer_list<bool> grounds,
                                const std::string& script = "GlobalLengthInMS = 0;") {
    // The script must compile without an error text, as Effect checks. The probes are handed to
    // the effect and nothing here deletes them; the caller's list only lets the test read them,
    // while the fixture keeps the effect.
    CParticleEffect* effect = Effect(script);
    int n = 0;
    for (bool ground : grounds) {
      // Named P0, P1 and so on, in the order of the flags.
      auto* probe = new CProbeLayer(effect, ("P" + std::to_string(n++)).c_str(), ground);
      effect->AddLayer(probe);
      probes->push_back(probe);
    }
    // Adding a layer after compiling sets the clock from the layers; the
    // tests run it on milliseconds.
    effect->SetClockLength(0);
    return effect;
  }
};

// Compares the settings field by field with newly constructed ones. Settings hold for one drawing
// only, so a caller has to fill them again before the next; a new field needs its own line here to
// be covered.
void ExpectDefaultSettings(const SParticleDrawSettings& s) {
  const SParticleDrawSettings d;
  EXPECT_EQ(s.dwPassFlags, d.dwPassFlags);
  EXPECT_EQ(s.dwPassMode, d.dwPassMode);
  EXPECT_EQ(s.fEffectScale, d.fEffectScale);
  EXPECT_EQ(s.fFade, d.fFade);
  EXPECT_EQ(s.dwReserved, d.dwReserved);
  EXPECT_EQ(s.iStopTime, d.iStopTime);
  EXPECT_EQ(s.dwInstanceColour, d.dwInstanceColour);
  EXPECT_EQ(s.fWindDirection, d.fWindDirection);
  EXPECT_EQ(s.fWindStrength, d.fWindStrength);
  EXPECT_EQ(s.pModel, d.pModel);
  EXPECT_EQ(s.iAnimation, d.iAnimation);
  EXPECT_EQ(s.iFrame, d.iFrame);
  EXPECT_EQ(s.iBlendAnimation, d.iBlendAnimation);
  EXPECT_EQ(s.iBlendFrame, d.iBlendFrame);
  EXPECT_EQ(s.fBlendWeight, d.fBlendWeight);
  EXPECT_EQ(s.pValueSource, d.pValueSource);
}

TEST_F(ParticleEffectDrawTest, PassFilterOfGroundAndNormalLayers) {
  struct SCase {
    bool allGround;  // else one ground layer and one normal layer
    DWORD flags;
    DWORD mode;
    bool drawn;
  };
  // In these rows flags 0 and 2, without bit 0, filter nothing. With mode 0, flags 1 skip an
  // effect of ground layers only, while flags 3 draw any effect that has a ground layer. Mode 3
  // turns the outcomes round: the all-ground effect draws with flags 1 and is skipped with 3, and
  // so is the mixed one with 3.
  const SCase cases[] = {
      {true, 0, 0, true},  {true, 1, 0, false}, {true, 3, 0, true},  {true, 1, 3, true},  {true, 3, 3, false},
      {false, 1, 0, true}, {false, 3, 0, true}, {false, 3, 3, false}, {false, 2, 0, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "all ground " << c.allGround << " flags " << c.flags << " mode " << c.mode);
    std::vector<CProbeLayer*> probes;
    // The first probe is a ground layer in every case; the second decides whether the effect is
    // all ground or mixed.
    CParticleEffect* effect = ProbedEffect(&probes, {true, c.allGround});
    EXPECT_EQ(effect->GetGroundLayerCount(), c.allGround ? 2 : 1);
    effect->GetDrawSettings().dwPassFlags = c.flags;
    effect->GetDrawSettings().dwPassMode = c.mode;
    DrawAt(effect, 40);
    // The filter decides for the whole effect, not layer by layer: with flags 1 the ground probe
    // of the mixed effect still draws.
    EXPECT_EQ(probes[0]->m_nDraws, c.drawn ? 1 : 0);
    // The settings go back to their defaults even when the filter skipped the drawing.
    ExpectDefaultSettings(effect->GetDrawSettings());
  }
  // Without layers an effect counts as all-ground: skipped in the normal
  // pass, drawn in the ground pass only when it has a ground layer.
  std::vector<CProbeLayer*> none;
  CParticleEffect* empty = ProbedEffect(&none, {});
  empty->GetDrawSettings().dwPassFlags = 3;
  // The filter is asked directly, as there is no probe that could count a drawing.
  EXPECT_FALSE(empty->PassesFilter());
}

TEST_F(ParticleEffectDrawTest, LayersSeeTheDrawColourInstanceColourAndScale) {
  std::vector<CProbeLayer*> probes;
  CParticleEffect* effect = ProbedEffect(&probes, {false, false});
  // The four bytes differ (16, 32, 64 and 128 as A, R, G and B), so a swapped channel would show.
  effect->GetDrawSettings().dwInstanceColour = 0x10204080u;
  effect->GetDrawSettings().fEffectScale = 2.5f;
  effect->GetDrawSettings().iStopTime = 300;
  DrawAt(effect, 40, 0x80FF0000u, 0.75f, 0.5f);
  ASSERT_EQ(probes[0]->m_nDraws, 1);
  // 1/255 in single precision. The values are compared exactly, so the expected ones have to be
  // products with this constant; dividing by 255 could round differently.
  const float step = 0.003921569f;
  // A, R, G and B of the draw colour 0x80FF0000, then those of the instance colour 0x10204080,
  // then the effect scale.
  const std::vector<float> expected = {128 * step, 255 * step, 0.0f,       0.0f,      16 * step,
                                       32 * step,  64 * step,  128 * step, 2.5f};
  EXPECT_EQ(probes[0]->m_Values, expected);
  EXPECT_NEAR(probes[0]->m_Values[0], 0.50196f, 1e-5f);
  EXPECT_FLOAT_EQ(probes[0]->m_Values[1], 1.0f);
  EXPECT_EQ(probes[0]->m_nTime, 40);
  EXPECT_EQ(probes[0]->m_Colour, 0x80FF0000u);
  EXPECT_EQ(probes[0]->m_fBrightness, 0.75f);
  EXPECT_EQ(probes[0]->m_fOpacity, 0.5f);
  EXPECT_EQ(probes[0]->m_dwSettingsStop, 300u) << "the settings hold while the layers draw";
  // The layers draw with an alpha reference of 0; the device failure test below checks that the
  // value from before returns.
  EXPECT_EQ(probes[0]->m_dwAlphaRef, 0u);
  EXPECT_EQ(probes[1]->m_nDraws, 1);
  ExpectDefaultSettings(effect->GetDrawSettings());
  // A disabled layer is passed over.
  probes[1]->SetEnabled(false);
  DrawAt(effect, 40);
  EXPECT_EQ(probes[1]->m_nDraws, 1);
  EXPECT_EQ(probes[0]->m_nDraws, 2);
}

TEST_F(ParticleEffectDrawTest, TwoDrawingsOfOneTimeGiveTheSameVertices) {
  const std::string script =
      "GlobalLengthInMS = 0; L = DirParticle(dmAdd); L.DirX = rnd; L.DirZ = random(2); L.DirPos = 1; "
      "L.ERadius = 1; L.ScaleX = 1 + rnd; M = Explosion(dmBlend); M.DirX = rnd; M.DirZ = rnd; M.PosY = random(3);";
  CParticleEffect* effect = Effect(script);
  CParticleEffect* other = Effect("GlobalLengthInMS = 0; O = DirParticle(dmAdd); O.DirX = rnd + random(1);");
  effect->SetSeed(0x1234567u);
  ClearCalls();
  DrawAt(effect, 450);
  // Sprites copies the vertices out of the batch's ring, so this list stays valid when later
  // drawings write to the ring.
  const std::vector<SParticleSprite> first = Sprites();
  // Makes sure the comparison below runs over a real number of sprites and does not pass on an
  // empty list.
  ASSERT_GT(first.size(), 100u);
  // Another effect and loose draws of the generators in between.
  DrawAt(other, 333);
  ParticleRandomNext();
  g_ParticleRandomTable.Get(77, true);
  XxxRand();
  // Empties the log, so the other effect's sprites are not read as part of the second drawing.
  ClearCalls();
  DrawAt(effect, 450);
  const std::vector<SParticleSprite> second = Sprites();
  // An assertion that ends the test, because the loop indexes both lists with one counter.
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Exact equality: the drawing has to start its random values from the effect's own seed and
    // time, whatever the generators were left at by the calls above.
    EXPECT_EQ(second[i].centre, first[i].centre) << i;
    EXPECT_EQ(second[i].colour, first[i].colour) << i;
  }
  // Another seed reads the table at another offset.
  effect->SetSeed(0x1234568u);
  ClearCalls();
  DrawAt(effect, 450);
  const std::vector<SParticleSprite> reseeded = Sprites();
  // The seed changes where the sprites are, not how many there are.
  ASSERT_EQ(reseeded.size(), first.size());
  bool moved = false;
  // One moved sprite is enough; single sprites may fall on the same place with both seeds.
  for (std::size_t i = 0; i < first.size(); ++i) moved = moved || !(reseeded[i].centre == first[i].centre);
  EXPECT_TRUE(moved);
}

// One animation of three frames with the nodes "Root" and "Hand".
CW3AnimSet HandAnimations(int animations) {
  CW3AnimSet set;
  for (int a = 0; a < animations; ++a) {
    SW3Animation animation;
    animation.iFrameCount = 3;
    // The order gives the node indices the dummy test expects: "Root" is 0 and "Hand" is 1.
    for (const char* name : {"Root", "Hand"}) {
      SW3NodeTrack track;
      track.strName = name;
      for (int f = 0; f < 3; ++f) {
        SW3Matrix16 m;
        // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
        m.af[0] = m.af[5] = m.af[10] = m.af[15] = 1.0f;
        track.Matrices.push_back(m);
      }
      animation.NodeTracks.push_back(track);
    }
    set.m_Animations.push_back(animation);
  }
  set.ResizeNodeCache();
  return set;
}

TEST_F(ParticleEffectDrawTest, DummyIsTheModelsNodeOfTheBoundName) {
  std::unique_ptr<CW3Object> model = LoadedObject("hand.gobj", CW3ModelData(), HandAnimations(2));
  ASSERT_EQ(model->GetAnimCount(), 2);
  struct SCase {
    const char* name;
    bool withModel;
    INT animation;
    int selected;
  };
  // The selected dummy is the index of the node whose name matches exactly. It is -1 for another
  // case of letters, an unknown name, an animation outside 0 to 1, no model, or no name.
  const SCase cases[] = {
      {"Hand", true, 0, 1},   {"Hand", true, 1, 1},     {"Root", true, 0, 0},  {"hand", true, 0, -1},
      {"Foot", true, 0, -1},  {"Hand", true, -1, -1},   {"Hand", true, 2, -1}, {"Hand", false, 0, -1},
      {nullptr, true, 0, -1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name != nullptr ? c.name : "(none)") << " animation " << c.animation);
    std::vector<CProbeLayer*> probes;
    CParticleEffect* effect = ProbedEffect(&probes, {false});
    effect->SetDummyName(c.name);
    // A value no case expects, so a -1 afterwards shows that the drawing wrote it and did not just
    // leave the old selection.
    effect->SetSelectedDummy(5);
    effect->GetDrawSettings().pModel = c.withModel ? model.get() : nullptr;
    effect->GetDrawSettings().iAnimation = c.animation;
    DrawAt(effect, 10);
    EXPECT_EQ(effect->GetSelectedDummy(), c.selected);
  }
}

// Builds the node table by hand, without script or device. SetVariable may change a constant of
// that name, or an assignment whose value is a constant; it refuses other nodes and leaves them as
// they are.
TEST_F(ParticleEffectDrawTest, SetVariableSetsConstantsAndConstantAssignments) {
  CParticleEffect effect;
  CPmsNodeTable& nodes = effect.GetNodes();
  nodes.Add(CPmsNode::CreateConstant("Speed", 1.0f));
  CPmsNode* x = CPmsNode::CreateConstant("", 0.0f);
  // An operator node only points at its children, so each leaf is added to the table as well,
  // which owns and destroys it.
  nodes.Add(x);
  // Makes an assignment node: child 0 is the target, child 1 the value. All of them share the
  // target x.
  auto assign = [&](const char* name, CPmsNode* value) {
    SPmsOperator op;
    op.iCode = PMS_OP_ASSIGN;
    CPmsNode* node = CPmsNode::CreateOperator(op);
    // CreateOperator names the node after its operator, so it needs the variable's name before a
    // look-up can find it.
    node->SetName(name);
    node->SetChild(0, x);
    node->SetChild(1, value);
    nodes.Add(node);
    return node;
  };
  CPmsNode* three = CPmsNode::CreateConstant("", 3.0f);
  nodes.Add(three);
  assign("Height", three);
  CPmsNode* timeNode = CPmsNode::CreateTime("");
  nodes.Add(timeNode);
  assign("Clock", timeNode);
  SPmsOperator add;
  add.iCode = PMS_OP_ADD;
  CPmsNode* sum = CPmsNode::CreateOperator(add);
  sum->SetName("Sum");
  // Both operands are the constant that "Height" assigns, so a change made through "Height" also
  // shows in the sum.
  sum->SetChild(0, three);
  sum->SetChild(1, three);
  nodes.Add(sum);
  nodes.Add(CPmsNode::CreateText("Name", "abc"));

  struct SCase {
    const char* name;
    bool set;
    float after;  // the node's value afterwards
  };
  // The order matters. Setting "Height" writes 7 into the shared constant, so "Sum", which is
  // refused, evaluates to 7 + 7 = 14 and not to 3 + 3 = 6. "Clock" keeps its time node and answers
  // t.
  const SCase cases[] = {
      {"Speed", true, 7.0f}, {"Height", true, 7.0f}, {"Clock", false, 12.0f}, {"Sum", false, 14.0f},
      {"Name", false, 0.0f}, {"Missing", false, -1.0f}, {"speed", false, -1.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(effect.SetVariable(c.name, 7.0f), c.set);
    const int index = nodes.Find(c.name);
    // -1 marks a name that must not be in the table; no node here evaluates to it.
    if (c.after == -1.0f) {
      EXPECT_EQ(index, -1);
    } else {
      ASSERT_GE(index, 0);
      // The t of 12 is what "Clock" answers.
      EXPECT_EQ(nodes.GetAt(index)->Evaluate(0.0f, 12), c.after);
    }
  }
  EXPECT_FALSE(effect.SetVariable(nullptr, 1.0f));
}

// The probe's notes show the states during the drawing, the device's frame those after it.
TEST_F(ParticleEffectDrawTest, WireframeDrawsWhiteAndPutsTheStatesBack) {
  std::vector<CProbeLayer*> probes;
  CParticleEffect* effect = ProbedEffect(&probes, {false});
  effect->SetWireframe(true);
  DrawAt(effect, 10);
  EXPECT_EQ(probes[0]->m_dwFillMode, static_cast<DWORD>(D3DFILL_WIREFRAME));
  EXPECT_EQ(probes[0]->m_dwTextureFactor, 0xFFFFFFFFu);
  // SELECTARG1 passes the stage's first colour argument on alone, where MODULATE would multiply
  // two.
  EXPECT_EQ(probes[0]->m_dwColourOp, static_cast<DWORD>(D3DTOP_SELECTARG1));
  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  EXPECT_EQ(frame.renderStates[D3DRS_FILLMODE], static_cast<DWORD>(D3DFILL_SOLID));
  EXPECT_EQ(frame.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  // The first colour argument has to come back too, or later drawings would lose their texture
  // colour.
  EXPECT_EQ(frame.stageStates[0][D3DTSS_COLORARG1], static_cast<DWORD>(D3DTA_TEXTURE));
  effect->SetWireframe(false);
  DrawAt(effect, 10);
  EXPECT_EQ(probes[0]->m_dwFillMode, static_cast<DWORD>(D3DFILL_SOLID));
  EXPECT_EQ(probes[0]->m_dwColourOp, static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(ParticleEffectDrawTest, DeviceFailureWhileDrawingLeavesTheStatesAsBefore) {
  CParticleEffect* effect = Effect("GlobalLengthInMS = 0;");
  // This probe notes its call and then throws, as a failing device call inside a layer would.
  effect->AddLayer(new CProbeLayer(effect, "Failing", false, 0x8876086Cu));
  m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  // Settings other than the defaults, so that the check after the failure can tell whether they
  // were reset.
  effect->GetDrawSettings().iStopTime = 250;
  effect->GetDrawSettings().fEffectScale = 3.0f;
  // Caught by hand and not with EXPECT_THROW, because the code the exception carries is checked as
  // well.
  try {
    DrawAt(effect, 10);
    ADD_FAILURE() << "the failure reaches the caller";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), 0x8876086Cu);
  }
  // A reference to the device's own record, not a copy: the last check of this test reads it again
  // after another drawing.
  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  EXPECT_EQ(frame.renderStates[D3DRS_STENCILENABLE], 1u);
  EXPECT_EQ(frame.renderStates[D3DRS_ALPHAREF], 8u) << "the 3-D preset's, saved around the layers";
  ExpectDefaultSettings(effect->GetDrawSettings());

  // RenderLayers alone puts back the alpha reference it found.
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 77);
  EXPECT_THROW(effect->RenderLayers(0xFFFFFFFFu, 1.0f, 1.0f), CXxxException);
  EXPECT_EQ(frame.renderStates[D3DRS_ALPHAREF], 77u);
}

// Lengths read with "rnd", "random" and "random2".
const char* const kRandomLengths =
    "GlobalLengthInMS = 1000 + random(500) + random2(500) + rnd * 100; "
    "Len = 2000 + random(700) + random2(900) + rnd * 300;";

// The effect's probe layer takes its life from "Len".
DWORD ProbeLength(CParticleEffect* effect) {
  auto* probe = new CProbeLayer(effect, "Probe");
  effect->AddLayer(probe);
  CPmsNodeTable& nodes = effect->GetNodes();
  probe->BindParameter(0, nodes.GetAt(nodes.Find("Len")));
  return effect->GetLength();
}

// What a drawing or the program's generator leaves behind.
void Disturb(DWORD seed) {
  XxxSrand(seed);
  for (DWORD i = 0; i < seed % 7 + 1; ++i) XxxRand();
  for (DWORD i = 0; i < seed % 5 + 1; ++i) ParticleRandomNext();
  g_ParticleRandomTable.SetOffset(static_cast<LONG>(seed));
  g_ParticleRandomTable.Get(static_cast<LONG>(seed), true);
}

// The lengths use all three kinds of random value, yet every effect loaded from the same script
// must answer the same ones, whatever was drawn before and whatever its seed. A simulation that
// reads them would otherwise differ between machines that draw differently.
TEST_F(ParticleEffectDrawTest, LengthsTheSimulationReadsDoNotDependOnWhatWasDrawn) {
  // Without a device.
  Disturb(3);
  CParticleEffect alone;
  const std::vector<BYTE> file = WriteEffectFile(kRandomLengths, CCurveList());
  ASSERT_EQ(alone.Load(file.data(), static_cast<UINT>(file.size()), "lengths"), 0u);
  // These two numbers are the reference for every effect below.
  const DWORD clock = alone.GetClockLength();
  const DWORD length = ProbeLength(&alone);
  // The fixed parts of the two expressions, 1000 and 2000, are the least they can give; a lower
  // value would mean that the script was not evaluated.
  EXPECT_GE(clock, 1000u);
  EXPECT_GE(length, 2000u);

  CParticleEffect* spark = Effect("GlobalLengthInMS = 0; S = DirParticle(dmAdd); S.DirX = rnd + random(3);");
  for (DWORD seed : {1u, 0x3F7FAC43u, 12345u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    // On the recording backend, after other drawings, with any seed.
    Disturb(seed);
    // The remainder keeps the time in 0 to 899: 12345 gives 645, while 0xFFFFFFFF cast directly
    // would be -1.
    DrawAt(spark, static_cast<INT>(seed % 900));
    CParticleEffect* effect = Effect(kRandomLengths);
    // The seed is for drawing only; neither length may follow it.
    effect->SetSeed(seed);
    EXPECT_EQ(effect->GetClockLength(), clock);
    EXPECT_EQ(ProbeLength(effect), length);
    DrawAt(spark, 450);
    Disturb(seed + 1);
    // Asked again after other generator use, then once more after the effect's own drawing, which
    // does use its seed.
    EXPECT_EQ(effect->GetLength(), length);
    DrawAt(effect, 100);
    EXPECT_EQ(effect->GetLength(), length);
  }

  // An effect object's frame count is its length x 0.03.
  m_Main.Put("lengths.efx", file);
  DWORD result = 0;
  std::unique_ptr<CW3Object> object = NewObject("lengths.efx", &result, false, &m_Fallback);
  ASSERT_EQ(result, XXX_OK);
  CParticleEffect* linked = object->GetEffectLink()->GetEffect();
  ASSERT_NE(linked, nullptr);
  // Called for the layer it adds; without it the object's effect would have no length bound to
  // "Len".
  ProbeLength(linked);
  Disturb(99);
  DrawAt(spark, 200);
  EXPECT_EQ(object->GetEffectLength(), length);
  // Milliseconds to frames at 30 a second, with the fraction cut off: a length of 2510 gives 75.3
  // and so 75 frames.
  EXPECT_EQ(object->GetAnimFrameCount(0),
            static_cast<LONG>(static_cast<float>(length) * 30.0f * 0.001f));
}

TEST_F(ParticleEffectDrawTest, LengthScopePutsTheGeneratorsBack) {
  // The state, offset and index get values of their own before the scope opens, so a scope that
  // left its own values behind would be noticed.
  g_PmsRandomState = 0x12345678u;
  g_ParticleRandomTable.SetOffset(9);
  g_ParticleRandomTable.Get(40, true);
  const LONG index = g_ParticleRandomTable.GetIndex();
  XxxSrand(77);
  // Draws the value that follows seed 77 and then seeds again, so the same value must come next if
  // the scope leaves this generator alone.
  const int nextRand = XxxRand();
  XxxSrand(77);
  {
    CParticleLengthScope scope;
    EXPECT_EQ(g_PmsRandomState, kParticleRandomSeed);
    EXPECT_EQ(g_ParticleRandomTable.GetOffset(), 0);
    // "random2" draws from the scope's generator seeded 1: 41 is the first
    // value of the 15-bit generator from 1.
    EXPECT_EQ(ParticleRandom2Next(), 41);
    // Moves the particle generator inside the scope, so the scope has a change to undo when it
    // ends.
    ParticleRandomNext();
  }
  EXPECT_EQ(g_PmsRandomState, 0x12345678u);
  EXPECT_EQ(g_ParticleRandomTable.GetOffset(), 9);
  EXPECT_EQ(g_ParticleRandomTable.GetIndex(), index);
  // Outside a scope "random2" draws from the program's generator.
  EXPECT_EQ(ParticleRandom2Next(), nextRand) << "the program's generator was not drawn from";
  // The table is global, so it is built again here for the tests that run after this one.
  g_ParticleRandomTable.Build();
}

// A layer with EUseWorldRotation set is placed by the caller's matrix, the other by the effect's
// own.
TEST_F(ParticleEffectDrawTest, UpdatePlacesTheLayersAndAnswersTheLastLayersResult) {
  CParticleEffect* effect = Effect(
      "GlobalLengthInMS = 0; A = DirParticle(dmAdd); A.EUseWorldRotation = 1; B = DirParticle(dmAdd);");
  // A quarter turn about z with a scale of 2, moved to (5, 6, 7).
  D3DXMATRIX world(0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1);
  effect->Update(&world, 0);
  // The addresses are compared: the layer keeps a pointer to the caller's matrix and no copy, so
  // the matrix has to live as long as the layer may use it.
  EXPECT_EQ(effect->GetLayer(0)->GetPlacementMatrix(), &world);
  EXPECT_EQ(effect->GetLayer(1)->GetPlacementMatrix(), &effect->GetEffectMatrix());
  EXPECT_EQ(effect->Update(&world, 0), 0u);
}

}  // namespace
