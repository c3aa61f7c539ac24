// The steady stream drawn on the recording backend: which births the layer
// clock gives, the emitter sprite, the play modes, the start offset, the
// track, the ground, the wind, the animated texture and the device calls of
// one drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/W3LineStrip.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/ULDirParticleLayer.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"

namespace {

// A ground whose height is 10 x + z at the point (x, z) it is asked for.
class CSlopedGround : public IParticleValueSource {
 public:
  float GetValue(LONG /*index*/) override { return 0.0f; }
  float GetGroundHeight(float x, float y) override {
    asked.push_back({x, y});
    return 10.0f * x + y;
  }
  std::vector<std::pair<float, float>> asked;
};

DWORD g_Ticks = 0;
DWORD FixedTicks() { return g_Ticks; }

class ULDirParticleDrawTest : public ParticleDrawFixture {
 protected:
  void TearDown() override {
    XxxSetTickCountSource(nullptr);
    ParticleDrawFixture::TearDown();
  }

  CParticleEffect* Stream(const std::string& settings) {
    return Effect("GlobalLengthInMS = 0; L = ULDirParticle(dmAdd); " + settings);
  }

  UINT QuadsOf(const std::string& settings, INT ms, float opacity = 1.0f) {
    CParticleEffect* effect = Stream(settings);
    ClearCalls();
    DrawAt(effect, ms, 0xFFFFFFFFu, 1.0f, opacity);
    return Quads();
  }

  // The heights of the drawn sprites, lowest first (the default direction
  // carries a stream sprite up by its age fraction).
  std::vector<float> Heights() const {
    std::vector<float> heights;
    for (const SParticleSprite& s : Sprites()) heights.push_back(s.centre.y);
    std::sort(heights.begin(), heights.end());
    return heights;
  }

  // Draws with the transform and the track switch as given.
  void DrawWith(CParticleEffect* effect, INT ms, const D3DXMATRIX& world, bool useTrack = false) {
    effect->SetTime(0, ms);
    effect->Update(&world, 0);
    effect->SetUseTrack(useTrack);
    effect->Render(&world, 0xFFFFFFFFu, 1.0f, 1.0f);
  }
};

TEST_F(ULDirParticleDrawTest, CountsTheStreamAndTheEmitterSprite) {
  struct SCase {
    const char* settings;
    INT ms;
    float opacity;
    UINT quads;
  };
  const SCase cases[] = {
      // 20 sprites, one every 20 ms, and the emitter sprite.
      {"L.Length = 2000;", 1005, 1.0f, 21},
      {"", 50, 1.0f, 4},
      {"", 0, 1.0f, 2},
      // Once ends after the length; unlimited runs on.
      {"", 1001, 1.0f, 0},
      {"L.PlayMode = pmUnlimited;", 5005, 1.0f, 21},
      {"L.PlayMode = pmUnlimited;", 100000, 1.0f, 21},
      {"L.Length = 2000; L.DrawFirst = 0;", 1005, 1.0f, 20},
      {"L.ParticleNum = 0;", 500, 1.0f, 1},
      {"L.ParticleNum = 0 - 5;", 500, 1.0f, 1},
      {"L.ParticleNum = 0; L.DrawFirst = 0;", 500, 1.0f, 0},
      // A spacing of 1 ms, and a life below the count that leaves none.
      {"L.PLifeTime = 20;", 100, 1.0f, 21},
      {"L.PLifeTime = 19;", 100, 1.0f, 1},
      {"L.PLifeTime = 19; L.DrawFirst = 0;", 100, 1.0f, 0},
      // A life below 1 counts as 1: the spacing is 0 for any count.
      {"L.PLifeTime = 0; L.ParticleNum = 1;", 100, 1.0f, 2},
      // Stream sprites at alpha 0.01 and below are not drawn; the emitter
      // sprite has no such floor.
      {"L.Length = 2000;", 1005, 0.02f, 1},
      {"L.Length = 2000;", 1005, 0.021f, 21},
      {"L.Length = 2000;", 1005, 0.0f, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms << " opacity " << c.opacity);
    EXPECT_EQ(QuadsOf(c.settings, c.ms, c.opacity), c.quads);
  }
}

TEST_F(ULDirParticleDrawTest, BirthsLieOnTheSpacingBelowTheLayerClock) {
  struct SCase {
    INT ms;
    std::vector<INT> ages;
  };
  std::vector<INT> late;
  for (INT birth = 1000; birth >= 620; birth -= 20) late.push_back(1005 - birth);
  const SCase cases[] = {{1005, late}, {50, {10, 30, 50}}, {40, {0, 20, 40}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.ms);
    CParticleEffect* effect = Stream("L.Length = 2000;");
    ClearCalls();
    DrawAt(effect, c.ms);
    std::vector<float> expected = {0.0f};  // the emitter sprite
    for (INT age : c.ages) expected.push_back(static_cast<float>(age) / 400.0f);
    std::sort(expected.begin(), expected.end());
    const std::vector<float> heights = Heights();
    ASSERT_EQ(heights.size(), expected.size());
    for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], expected[i], 1e-5f) << i;
  }
}

TEST_F(ULDirParticleDrawTest, SpritesBornAfterTheStopTimeAreHidden) {
  struct SCase {
    const char* settings;
    INT stop;
    UINT quads;
  };
  // At 400 the births 400, 380, ... 20 and the emitter sprite (born at 400).
  const SCase cases[] = {{"", -1, 21}, {"", 300, 15}, {"", 400, 21}, {"L.DeathWithLast = 0;", 300, 21}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " stop " << c.stop);
    CParticleEffect* effect = Stream(std::string("L.Length = 2000; ") + c.settings);
    effect->GetDrawSettings().iStopTime = c.stop;
    ClearCalls();
    DrawAt(effect, 400);
    EXPECT_EQ(Quads(), c.quads);
  }
}

TEST_F(ULDirParticleDrawTest, StartTimeShiftsTheLayerClock) {
  CParticleEffect* shifted = Stream("L.Length = 2000; L.StartTime = 500; L.EPosX = rnd;");
  ClearCalls();
  DrawAt(shifted, 0);
  const std::vector<SParticleSprite> early = Sprites();
  CParticleEffect* plain = Stream("L.Length = 2000; L.EPosX = rnd;");
  ClearCalls();
  DrawAt(plain, 500);
  const std::vector<SParticleSprite> later = Sprites();
  ASSERT_EQ(early.size(), 21u);
  ASSERT_EQ(later.size(), early.size());
  // The emitter sprite reads its values at the drawing's own time; the
  // stream is the same.
  for (std::size_t i = 1; i < early.size(); ++i) {
    EXPECT_NEAR(early[i].centre.x, later[i].centre.x, 1e-6f) << i;
    EXPECT_NEAR(early[i].centre.y, later[i].centre.y, 1e-6f) << i;
  }
  // A negative start counts as 0.
  EXPECT_EQ(QuadsOf("L.StartTime = 0 - 500;", 0, 1.0f), 2u);
}

TEST_F(ULDirParticleDrawTest, TheTrackCarriesTheStream) {
  CW3LineStrip strip;
  strip.Reserve(4);
  strip.Push(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  strip.Push(300, D3DXVECTOR3(30.0f, 0.0f, 0.0f));
  struct SCase {
    const char* settings;
    INT ms;
    UINT quads;
    float minX;
    float maxX;
  };
  const SCase cases[] = {
      // Each sprite keeps the strip's point of its birth; those born after
      // the strip's end (and the emitter sprite at 500) are missing.
      {"L.MoveWithTrack = 0;", 500, 10, 12.0f, 30.0f},
      {"L.MoveWithTrack = 0;", 300, 17, 0.0f, 30.0f},
      // The whole stream sits at the strip's current point, and vanishes
      // past its end.
      {"L.MoveWithTrack = 1;", 300, 17, 30.0f, 30.0f},
      {"L.MoveWithTrack = 1;", 301, 0, 0.0f, 0.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    CParticleEffect* effect = Stream(std::string("L.Length = 2000; ") + c.settings);
    effect->SetTargetObject(&strip);
    ClearCalls();
    DrawWith(effect, c.ms, m_Identity, true);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), c.quads);
    for (const SParticleSprite& s : sprites) {
      EXPECT_GE(s.centre.x, c.minX - 1e-3f);
      EXPECT_LE(s.centre.x, c.maxX + 1e-3f);
    }
  }
  // The sprite born at 200 sits where the strip was at 200.
  CParticleEffect* effect = Stream("L.Length = 2000; L.DrawFirst = 0; L.DirLen = 0;");
  effect->SetTargetObject(&strip);
  ClearCalls();
  DrawWith(effect, 200, m_Identity, true);
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 11u);
  EXPECT_NEAR(sprites[0].centre.x, 20.0f, 1e-3f);
  EXPECT_NEAR(sprites[10].centre.x, 0.0f, 1e-3f);
}

TEST_F(ULDirParticleDrawTest, AShortStripFallsBackToThePlacement) {
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 7.0f, 0.0f, 0.0f);
  CW3LineStrip strip;
  strip.Reserve(2);
  CParticleEffect* effect = Stream("L.Length = 2000; L.DirLen = 0;");
  effect->SetTargetObject(&strip);
  // No point at all: nothing to follow.
  ClearCalls();
  DrawWith(effect, 500, world, true);
  EXPECT_EQ(Quads(), 0u);
  // One point gives no frame: the stream takes the effect's placement.
  strip.Push(0, D3DXVECTOR3(30.0f, 0.0f, 0.0f));
  ClearCalls();
  DrawWith(effect, 500, world, true);
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 21u);
  for (const SParticleSprite& s : sprites) EXPECT_NEAR(s.centre.x, 7.0f, 1e-4f);
}

TEST_F(ULDirParticleDrawTest, FollowGroundLiftsOntoTheGroundAndDropsThePlacementHeight) {
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 1.0f, 5.0f, 2.0f);
  CSlopedGround ground;
  struct SCase {
    const char* settings;
    bool source;
    float y;
  };
  // The emitter sprite at (3, 0, 0) in the layer, (4, 0, 2) in the world:
  // the ground asked at (4, -2) answers 38.
  const SCase cases[] = {
      {"L.FollowGround = 1;", true, 38.0f},
      {"L.FollowGround = 1;", false, 0.0f},
      {"L.FollowGround = 0;", true, 5.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " source " << c.source);
    CParticleEffect* effect = Stream(std::string("L.ParticleNum = 0; L.EPosX = 3; ") + c.settings);
    ground.asked.clear();
    effect->GetDrawSettings().pValueSource = c.source ? &ground : nullptr;
    ClearCalls();
    DrawWith(effect, 100, world);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_NEAR(sprites[0].centre.x, 4.0f, 1e-4f);
    EXPECT_NEAR(sprites[0].centre.y, c.y, 1e-4f);
    if (c.source && c.y != 5.0f) {
      ASSERT_EQ(ground.asked.size(), 1u);
      EXPECT_NEAR(ground.asked[0].first, 4.0f, 1e-5f);
      EXPECT_NEAR(ground.asked[0].second, -2.0f, 1e-5f);
    }
  }
}

TEST_F(ULDirParticleDrawTest, WindCarriesTheSprites) {
  struct SCase {
    const char* settings;
    float direction;
    float strength;
    float x;
    float z;
  };
  const SCase cases[] = {
      {"UseWindParam = 1; L.WindMul = 2;", 0.25f, 1.0f, -2.0f, 0.0f},
      {"UseWindParam = 1; L.WindMul = 2;", 0.0f, 0.5f, 0.0f, -1.0f},
      // Without the effect's wind switch the wind is not read.
      {"L.WindMul = 2;", 0.25f, 1.0f, 0.0f, 0.0f},
      {"UseWindParam = 1;", 0.25f, 1.0f, 0.0f, 0.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " direction " << c.direction);
    CParticleEffect* effect = Effect(std::string("GlobalLengthInMS = 0; L = ULDirParticle(dmAdd); ") + c.settings +
                                     " L.ParticleNum = 1; L.DirLen = 0;");
    effect->GetDrawSettings().fWindDirection = c.direction;
    effect->GetDrawSettings().fWindStrength = c.strength;
    ClearCalls();
    DrawAt(effect, 100);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), 2u);
    for (const SParticleSprite& s : sprites) {
      EXPECT_NEAR(s.centre.x, c.x, 1e-5f);
      EXPECT_NEAR(s.centre.z, c.z, 1e-5f);
    }
  }
}

TEST_F(ULDirParticleDrawTest, AnAnimatedTextureShowsTheFrameOfTheWallClock) {
  for (int i = 0; i < 4; ++i) m_Fallback.Put("Textures\\Smoke_00" + std::to_string(i) + ".tga", ParticleTestTga());
  CParticleEffect* effect = Stream("L.Texture = \"Textures\\Smoke_000.tga\";");
  XxxSetTickCountSource(FixedTicks);
  // ticks x 15 div 1000 mod 4: 0, 1, 2, 3, and 0 again at 267.
  std::vector<DWORD> textures;
  for (DWORD ticks : {0u, 67u, 134u, 200u, 267u}) {
    g_Ticks = ticks;
    ClearCalls();
    DrawAt(effect, 100);
    const std::vector<SParticleDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].triangles, 2u * 7u);
    textures.push_back(draws[0].texture);
  }
  EXPECT_NE(textures[0], 0u);
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(textures[i], textures[j]) << i << " " << j;
  }
  EXPECT_EQ(textures[4], textures[0]);
  EXPECT_EQ(ParticleTextureFrame(nullptr), 0);
}

TEST_F(ULDirParticleDrawTest, LengthIsTheLifeOfAStreamSprite) {
  struct SCase {
    const char* settings;
    DWORD length;
  };
  const SCase cases[] = {{"", 400}, {"L.PLifeTime = 700.9;", 700}, {"L.PLifeTime = 0 - 5;", 0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(Stream(std::string("L.Length = 5000; ") + c.settings)->GetLength(), c.length);
  }
}

TEST_F(ULDirParticleDrawTest, OneDrawingSetsItsStatesDrawsOnceAndPutsThemBack) {
  CParticleEffect* effect = Stream(std::string("L.Length = 2000; L.Texture = \"") + kParticleTestTexture + "\";");
  ClearCalls();
  DrawAt(effect, 1005);
  const std::vector<SParticleDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].triangles, 42u);
  EXPECT_EQ(draws[0].vertices, 84u);
  EXPECT_NE(draws[0].texture, 0u);
  EXPECT_EQ(draws[0].State(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(draws[0].State(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(draws[0].State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  // dmAdd: source alpha onto one.
  EXPECT_EQ(draws[0].State(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  // One lock of the counted 21 quads.
  const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].args[2], 21u * 4u * sizeof(SW3SpriteVertex));
  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  EXPECT_EQ(frame.renderStates[D3DRS_LIGHTING], 1u);
  EXPECT_EQ(frame.renderStates[D3DRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(frame.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(frame.renderStates[D3DRS_DESTBLEND], 6u);
  // The colour of a stream sprite: alpha 0.5 of white.
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 21u);
  EXPECT_EQ(sprites[1].colour, 0x7FFFFFFFu);
}

TEST_F(ULDirParticleDrawTest, MoreSpritesThanTheBatchHoldsAreDrawnThroughASecondLock) {
  const INT capacity = m_pDevice->GetSpriteBatch()->GetQuadCapacity();
  ASSERT_LT(capacity, 3000);
  CParticleEffect* effect = Stream("L.PlayMode = pmUnlimited; L.ParticleNum = 3000; L.PLifeTime = 3000;");
  ClearCalls();
  DrawAt(effect, 5000);
  const std::vector<SParticleDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].triangles / 2, static_cast<UINT>(capacity));
  EXPECT_EQ(Quads(), 3001u);
}

}  // namespace
