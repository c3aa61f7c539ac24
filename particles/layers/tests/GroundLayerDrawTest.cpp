// The ground marks on the recording backend: the quads the two ground
// kinds hand to a decal drawer that keeps them (their bursts and stream
// births, ages, sheet cells, colours, placement and turns), the pass gate,
// the drawer's light-map flag and the render states put back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "engine/world/GroundDecalRenderer.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/GroundLayer.h"

namespace {

struct SHandedQuad {
  float x, y, z, width, depth;
  int kind;
  D3DCOLOR colour;
  float angle;
  bool hasRect;
  float rect[4];
};

// A decal drawer that keeps every quad handed to it and draws nothing.
class CRecordingDecals : public CGroundDecalRenderer {
 public:
  DWORD DrawDecal(float x, float y, float z, float width, float depth, int kind, D3DCOLOR colour, float angle,
                  const float* textureRect) override {
    SHandedQuad q{x, y, z, width, depth, kind, colour, angle, textureRect != nullptr, {0, 0, 0, 0}};
    if (textureRect != nullptr) {
      for (int i = 0; i < 4; ++i) q.rect[i] = textureRect[i];
    }
    quads.push_back(q);
    return XXX_OK;
  }
  std::vector<SHandedQuad> quads;
};

// The curve y = x over 0 to 1.
CCurveList GroundRampCurve() {
  CCurveList curves;
  auto ramp = std::make_unique<CCurve>();
  ramp->SetName("Ramp");
  ramp->SetId(1);
  ramp->SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
  curves.Add(std::move(ramp));
  curves.SetNextId(2);
  return curves;
}

class GroundLayerDrawTest : public ParticleDrawFixture {
 protected:
  // A layer of the kind on a millisecond clock, its quads handed to m_Decals.
  CParticleEffect* Ground(const std::string& kind, const std::string& settings) {
    CParticleEffect* effect =
        Effect("GlobalLengthInMS = 0; L = " + kind + "(dmBlend); " + settings, GroundRampCurve());
    effect->SetGroundDecalRenderer(&m_Decals);
    return effect;
  }
  // Draws at ms with the owner's matrix and the per-draw pass words.
  void DrawWith(CParticleEffect* effect, INT ms, const D3DMATRIX& world, DWORD passFlags = 0, DWORD passMode = 0,
                float brightness = 1.0f, float opacity = 1.0f) {
    m_Decals.quads.clear();
    effect->SetTime(0, ms);
    effect->Update(&world, 0);
    effect->GetDrawSettings().dwPassFlags = passFlags;
    effect->GetDrawSettings().dwPassMode = passMode;
    effect->Render(&world, 0xFFFFFFFFu, brightness, opacity);
  }
  void Draw(CParticleEffect* effect, INT ms, float brightness = 1.0f, float opacity = 1.0f) {
    DrawWith(effect, ms, m_Identity, 0, 0, brightness, opacity);
  }
  DWORD State(D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    m_pDevice->GetRenderStateCached(state, &value);
    return value;
  }

  CRecordingDecals m_Decals;
};

// ---------------------------------------------------------------------------
// Ground layer

TEST_F(GroundLayerDrawTest, TheLiveBurstsAreHandedOverWithTheirAges) {
  // The centre's x is the birth time, the quad's width its age fraction.
  const std::string quad = "L.EPosX = Ramp * 1000; L.ScaleX = Ramp; ";
  struct SCase {
    const char* settings;
    INT clock;
    std::vector<float> births;
    std::vector<float> ages;  // fractions of the life
  };
  const SCase cases[] = {
      // Bursts at 0, 100, .., 400: only 300 and 400 live at 450.
      {"", 450, {300, 400}, {0.75f, 0.25f}},
      // A burst exactly a life old is still there, at s = 1.
      {"L.PLifeTime = 100;", 300, {200, 300}, {1.0f, 0.0f}},
      // Below 2 counts as 1: a burst every millisecond.
      {"L.BoreTime = 0; L.PLifeTime = 3;", 10, {7, 8, 9, 10}, {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f}},
      {"L.BoreTime = 1; L.PLifeTime = 3;", 10, {7, 8, 9, 10}, {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f}},
      // Three quads a burst.
      {"L.ParticleNum = 3; L.PLifeTime = 50;", 450, {400, 400, 400}, {1.0f, 1.0f, 1.0f}},
      {"L.ParticleNum = 0 - 2;", 450, {}, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Ground("GroundLayer", quad + c.settings);
    Draw(effect, c.clock);
    ASSERT_EQ(m_Decals.quads.size(), c.births.size());
    for (std::size_t i = 0; i < c.births.size(); ++i) {
      EXPECT_NEAR(m_Decals.quads[i].x, c.births[i], 1e-3f);
      EXPECT_NEAR(m_Decals.quads[i].width, c.ages[i], 1e-5f);
      EXPECT_FLOAT_EQ(m_Decals.quads[i].depth, 1.0f);
      EXPECT_EQ(m_Decals.quads[i].kind, 0);
    }
  }
}

TEST_F(GroundLayerDrawTest, TheSheetCellPicksTheTextureRectangle) {
  struct SCase {
    const char* settings;
    float rect[4];
  };
  const SCase cases[] = {
      {"", {0.0f, 0.0f, 1.0f, 1.0f}},
      {"L.MapHDiv = 2; L.MapVDiv = 2; L.MapIndex = 5;", {0.5f, 0.0f, 1.0f, 0.5f}},
      {"L.MapHDiv = 2; L.MapVDiv = 2; L.MapIndex = 2.9;", {0.0f, 0.5f, 0.5f, 1.0f}},
      {"L.MapHDiv = 4; L.MapVDiv = 0; L.MapIndex = 3;", {0.75f, 0.0f, 1.0f, 1.0f}},
      // Taken unsigned: -1 is 4294967295, cell 3 of four.
      {"L.MapHDiv = 2; L.MapVDiv = 2; L.MapIndex = 0 - 1;", {0.5f, 0.5f, 1.0f, 1.0f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Ground("GroundLayer", c.settings);
    Draw(effect, 50);
    ASSERT_EQ(m_Decals.quads.size(), 1u);
    ASSERT_TRUE(m_Decals.quads[0].hasRect);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m_Decals.quads[0].rect[i], c.rect[i]) << i;
  }
}

TEST_F(GroundLayerDrawTest, ColoursAreClampedBeforeTheBrightness) {
  struct SCase {
    const char* settings;
    float brightness;
    float opacity;
    bool drawn;
    D3DCOLOR colour;
  };
  const SCase cases[] = {
      {"L.ColorA = 3; L.ColorR = 2; L.ColorG = 5; L.ColorB = 1.5;", 1.0f, 1.0f, true, 0xFFFFFFFFu},
      {"L.ColorR = 0.5; L.GColorG = 0 - 1;", 1.0f, 1.0f, true, 0xFF7F00FFu},
      // Brightness after the clamp, opacity before it.
      {"L.ColorR = 4;", 0.5f, 1.0f, true, 0xFF7F7F7Fu},
      {"", 1.0f, 0.5f, true, 0x7FFFFFFFu},
      {"L.ColorA = 4;", 1.0f, 0.5f, true, 0xFFFFFFFFu},
      // Beyond 255 a channel stays 255.
      {"", 3.0f, 1.0f, true, 0xFFFFFFFFu},
      {"", 1.0f, 0.0f, false, 0},
      {"", 1.0f, -0.5f, false, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Ground("GroundLayer", c.settings);
    Draw(effect, 50, c.brightness, c.opacity);
    ASSERT_EQ(m_Decals.quads.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(m_Decals.quads[0].colour, c.colour);
    }
  }
}

TEST_F(GroundLayerDrawTest, ThePassGateAndThePlayMode) {
  struct SCase {
    DWORD flags;
    DWORD mode;
    bool ground;  // handed over by the ground layer
  };
  // Filter on: the ground pass unless the mode is 3, the normal pass only
  // with it.
  const SCase cases[] = {
      {0, 0, true}, {0, 3, true}, {2, 0, true}, {1, 0, false}, {3, 0, true},
      {1, 3, true}, {3, 3, false}, {3, 1, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.mode);
    for (const char* kind : {"GroundLayer", "ULGroundLayer"}) {
      CParticleEffect* effect = Ground(kind, "");
      DrawWith(effect, 50, m_Identity, c.flags, c.mode);
      EXPECT_EQ(!m_Decals.quads.empty(), c.ground) << kind;
      for (const SHandedQuad& q : m_Decals.quads) EXPECT_EQ(q.kind, static_cast<int>(c.mode));
    }
  }
  // The unlimited play mode stops the bursts, not the stream.
  Draw(Ground("GroundLayer", "L.PlayMode = pmUnlimited;"), 50);
  EXPECT_TRUE(m_Decals.quads.empty());
  Draw(Ground("ULGroundLayer", "L.PlayMode = pmUnlimited;"), 50);
  EXPECT_FALSE(m_Decals.quads.empty());
}

TEST_F(GroundLayerDrawTest, PlacementNegatesZAndTheWorldRotationAddsTheHeading) {
  D3DXMATRIX moved;
  D3DXMatrixTranslation(&moved, 3.0f, 1.0f, 5.0f);
  CParticleEffect* effect = Ground("GroundLayer", "L.EPosX = 1; L.EPosZ = 2; L.ERotate = 10; L.Rotate = 5;");
  DrawWith(effect, 50, moved);
  ASSERT_EQ(m_Decals.quads.size(), 1u);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].x, 4.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].y, 1.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].z, -7.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].angle, 15.0f);

  struct SCase {
    float degrees;
    float heading;
  };
  // acos(R11) in degrees, negative when R31 <= 0.
  const SCase cases[] = {{60.0f, 60.0f}, {-60.0f, -60.0f}, {0.0f, 0.0f}, {180.0f, -180.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.degrees);
    CParticleEffect* turned = Ground("GroundLayer", "L.EUseWorldRotation = 1;");
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, c.degrees / 57.295776f);
    DrawWith(turned, 50, rotation);
    ASSERT_EQ(m_Decals.quads.size(), 1u);
    EXPECT_NEAR(m_Decals.quads[0].angle, c.heading, 0.01f);
    EXPECT_NEAR(ParticleGroundHeading(rotation), c.heading, 0.01f);
  }
  // Without the flag the heading is 0.
  CParticleEffect* plain = Ground("GroundLayer", "");
  D3DXMATRIX rotation;
  D3DXMatrixRotationY(&rotation, 1.0f);
  DrawWith(plain, 50, rotation);
  ASSERT_EQ(m_Decals.quads.size(), 1u);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].angle, 0.0f);
}

TEST_F(GroundLayerDrawTest, TheOffsetUsesTheQuickLength) {
  struct SCase {
    const char* settings;
    float x, y;
  };
  // approxSqrt(2) is 1.5; exact for powers of four.
  const SCase cases[] = {
      {"L.DirX = 1; L.DirY = 1;", 1.0f / 1.5f, 1.0f / 1.5f},
      {"L.DirX = 4;", 1.0f, 0.0f},
      {"L.DirX = 16; L.DirLen = 3;", 3.0f, 0.0f},
      {"L.DirX = 2; L.DirLen = 2; L.DirPos = 0.5; L.ERadius = 1;", 2.0f, 0.0f},
      // No direction: no offset, whatever the radius.
      {"L.ERadius = 5;", 0.0f, 0.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    Draw(Ground("GroundLayer", c.settings), 50);
    ASSERT_EQ(m_Decals.quads.size(), 1u);
    EXPECT_FLOAT_EQ(m_Decals.quads[0].x, c.x);
    EXPECT_FLOAT_EQ(m_Decals.quads[0].y, c.y);
  }
  EXPECT_FLOAT_EQ(ParticleFastLength(2.0f), 1.5f);
  for (float q : {1.0f, 4.0f, 16.0f, 64.0f, 0.25f}) EXPECT_FLOAT_EQ(ParticleFastLength(q), std::sqrt(q)) << q;
}

TEST_F(GroundLayerDrawTest, StatesLightMapAndSizesReachTheDrawer) {
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  CParticleEffect* effect = Ground("GroundLayer",
                                   "L.UseTerrainLightMap = 1; L.ScaleX = 2; L.ScaleY = 3; L.ScaleXY = 0.5; "
                                   "L.EScaleX = 5; L.EScaleY = 7; L.EScaleXY = 2;");
  m_Decals.SetLit(false);
  m_Decals.quads.clear();
  effect->SetTime(0, 50);
  effect->Update(&m_Identity, 0);
  effect->GetDrawSettings().fEffectScale = 10.0f;
  effect->Render(&m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f);
  ASSERT_EQ(m_Decals.quads.size(), 1u);
  EXPECT_TRUE(m_Decals.IsLit());
  EXPECT_FLOAT_EQ(m_Decals.quads[0].width, 0.5f * 10.0f * 2.0f * 2.0f * 5.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].depth, 0.5f * 10.0f * 3.0f * 2.0f * 7.0f);
  EXPECT_EQ(State(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  Draw(Ground("GroundLayer", ""), 50);
  EXPECT_FALSE(m_Decals.IsLit());
}

TEST_F(GroundLayerDrawTest, NothingWithoutADrawerOrBeforeTheStart) {
  CParticleEffect* effect = Ground("GroundLayer", "");
  effect->SetGroundDecalRenderer(nullptr);
  Draw(effect, 50);
  EXPECT_TRUE(m_Decals.quads.empty());
  // A layer that has ended (play once, past its length) has a negative time.
  Draw(Ground("GroundLayer", "L.Length = 100;"), 150);
  EXPECT_TRUE(m_Decals.quads.empty());
  // Bursts born after the stop time are not laid.
  CParticleEffect* stopping = Ground("GroundLayer", "L.EPosX = Ramp * 1000; L.PLifeTime = 1000;");
  stopping->SetTime(0, 450);
  stopping->Update(&m_Identity, 0);
  stopping->GetDrawSettings().iStopTime = 150;
  m_Decals.quads.clear();
  stopping->Render(&m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f);
  ASSERT_EQ(m_Decals.quads.size(), 2u);
  EXPECT_NEAR(m_Decals.quads[1].x, 100.0f, 1e-3f);
}

TEST_F(GroundLayerDrawTest, TheTrackPlacesTheQuadsAndTurnsThem) {
  // A strip running along -x at z = 3: its frame's first row is (0, 0, 1),
  // its third (-1, 0, 0).
  CW3LineStrip strip;
  strip.Reserve(4);
  strip.Push(0, D3DXVECTOR3(10.0f, 0.0f, 3.0f));
  strip.Push(1000, D3DXVECTOR3(0.0f, 0.0f, 3.0f));
  struct SCase {
    const char* kind;
    const char* settings;
    float z;
    float angle;
  };
  // The bursts add the strip's z and take the angle unsigned; the stream
  // subtracts it and signs the angle.
  const SCase cases[] = {{"GroundLayer", "L.FollowTrack = 1; L.Length = 5000;", 3.0f, 90.0f},
                         {"ULGroundLayer", "L.FollowTrack = 1; L.Length = 5000; L.ParticleNum = 1; L.DrawFirst = 0;", -3.0f, -90.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.kind);
    CParticleEffect* effect = Ground(c.kind, c.settings);
    effect->SetTargetObject(&strip);
    effect->SetUseTrack(true);
    Draw(effect, 500);
    ASSERT_FALSE(m_Decals.quads.empty());
    const SHandedQuad& q = m_Decals.quads.back();
    EXPECT_NEAR(q.z, c.z, 1e-5f);
    EXPECT_NEAR(q.angle, c.angle, 1e-3f);
    // Quads born after the strip's last point are skipped.
    Draw(effect, 1500);
    EXPECT_TRUE(m_Decals.quads.empty());
    effect->SetTargetObject(nullptr);
    Draw(effect, 500);
    EXPECT_TRUE(m_Decals.quads.empty());
  }
}

// ---------------------------------------------------------------------------
// UL ground layer

TEST_F(GroundLayerDrawTest, TheStreamLaysItsQuadsOnTheBirthGrid) {
  // The centre's x is the birth time, the width the age fraction.
  const std::string quad = "L.EPosX = Ramp * 1000; L.ScaleX = Ramp; ";
  struct SCase {
    const char* settings;
    INT clock;
    std::vector<float> births;
    std::vector<float> ages;  // ms
    float life = 200.0f;
  };
  const SCase cases[] = {
      // Spacing 40: births -40 (skipped), 0, 40, 80, 120 and one at 130.
      {"", 130, {0, 40, 80, 120, 130}, {130, 90, 50, 10, 0}},
      {"L.DrawFirst = 0;", 130, {0, 40, 80, 120}, {130, 90, 50, 10}},
      // As if it had run a second; the grid meets the clock, and the quad
      // born now comes again.
      {"L.StartTime = 1000;", 0, {840, 880, 920, 960, 1000, 1000}, {160, 120, 80, 40, 0, 0}},
      {"L.ParticleNum = 0;", 130, {}, {}},
      // The life shorter than the stream has no spacing: nothing.
      {"L.PLifeTime = 4;", 130, {}, {}},
      // Equal: spacing 1.
      {"L.PLifeTime = 5; L.DrawFirst = 0;", 130, {126, 127, 128, 129, 130}, {4, 3, 2, 1, 0}, 5.0f},
      // A quad of no alpha is not handed over (age 0 has ColorA 0).
      {"L.ColorA = Ramp;", 130, {0, 40, 80, 120}, {130, 90, 50, 10}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Ground("ULGroundLayer", quad + c.settings);
    m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    Draw(effect, c.clock);
    ASSERT_EQ(m_Decals.quads.size(), c.births.size());
    for (std::size_t i = 0; i < c.births.size(); ++i) {
      EXPECT_NEAR(m_Decals.quads[i].x, c.births[i], 1e-3f);
      EXPECT_NEAR(m_Decals.quads[i].width, c.ages[i] / c.life, 1e-5f);
      EXPECT_FALSE(m_Decals.quads[i].hasRect);
    }
    EXPECT_EQ(State(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  }
}

TEST_F(GroundLayerDrawTest, TheStreamAppliesBrightnessBeforeTheClamp) {
  struct SCase {
    const char* settings;
    float brightness;
    D3DCOLOR colour;
  };
  const SCase cases[] = {
      {"L.ColorR = 0.5;", 1.0f, 0xFF7FFFFFu},
      {"L.ColorR = 4;", 0.5f, 0xFFFF7F7Fu},
      {"L.GColorA = 0.5; L.EColorB = 0 - 1;", 1.0f, 0x7FFFFF00u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    Draw(Ground("ULGroundLayer", std::string("L.ParticleNum = 1; L.DrawFirst = 0; ") + c.settings), 130,
         c.brightness);
    ASSERT_EQ(m_Decals.quads.size(), 1u);
    EXPECT_EQ(m_Decals.quads[0].colour, c.colour);
  }
}

TEST_F(GroundLayerDrawTest, TheStreamsLayerWideValuesAndEmitterCircle) {
  CParticleEffect* effect = Ground("ULGroundLayer",
                                   "L.ParticleNum = 1; L.DrawFirst = 0; L.GPosX = 2; L.GPosZ = 1; L.GScaleX = 3; "
                                   "L.GScaleXY = 2; L.GRotate = 7; L.Rotate = 1; L.ERotate = 2;");
  Draw(effect, 130);
  ASSERT_EQ(m_Decals.quads.size(), 1u);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].x, 2.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].z, -1.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].width, 6.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].depth, 2.0f);
  EXPECT_FLOAT_EQ(m_Decals.quads[0].angle, 10.0f);
  // On the circle of the radius about the emitter (by the quick length).
  Draw(Ground("ULGroundLayer", "L.ERadius = 4;"), 130);
  ASSERT_EQ(m_Decals.quads.size(), 5u);
  for (const SHandedQuad& q : m_Decals.quads) {
    const float r = std::sqrt(q.x * q.x + q.z * q.z);
    EXPECT_GT(r, 4.0f / 1.07f);
    EXPECT_LT(r, 4.0f * 1.07f);
  }
  EXPECT_EQ(Ground("ULGroundLayer", "L.PLifeTime = 350;")->GetLayer(0)->GetLength(), 350u);
  EXPECT_EQ(Ground("ULGroundLayer", "L.PLifeTime = 0 - 5;")->GetLayer(0)->GetLength(), 0u);
}

}  // namespace
