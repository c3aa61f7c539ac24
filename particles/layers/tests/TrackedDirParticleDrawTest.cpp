// The path emitter drawn on the recording backend: the living bursts, the
// floors of life and interval, the trail and the moving emitter on the
// strip, the sheet frames, the faint sprites that were counted for the lock
// and the sprites that turn with the strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/device/W3LineStrip.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/TrackedDirParticleLayer.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

class TrackedDirParticleDrawTest : public ParticleDrawFixture {
 protected:
  void SetUp() override {
    ParticleDrawFixture::SetUp();
    m_Strip.Reserve(4);
    m_Strip.Push(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_Strip.Push(400, D3DXVECTOR3(40.0f, 0.0f, 0.0f));
  }

  CParticleEffect* Tracked(const std::string& settings) {
    return Effect("GlobalLengthInMS = 0; L = TrackedDirParticle(dmAdd); " + settings);
  }

  void DrawWith(CParticleEffect* effect, INT ms, const D3DXMATRIX& world, bool useTrack, float opacity = 1.0f) {
    effect->SetTargetObject(&m_Strip);
    effect->SetTime(0, ms);
    effect->Update(&world, 0);
    effect->SetUseTrack(useTrack);
    effect->Render(&world, 0xFFFFFFFFu, 1.0f, opacity);
  }

  CW3LineStrip m_Strip;
};

TEST_F(TrackedDirParticleDrawTest, CountsTheLivingBursts) {
  struct SCase {
    const char* settings;
    INT ms;
    UINT quads;
  };
  const SCase cases[] = {
      // 64 every 50 ms, living 100 ms: 400, 450, 500; the burst of 400 is
      // its life old at 500 and gone at 501.
      {"", 500, 192},
      {"", 501, 128},
      {"", 0, 64},
      // Intervals and lives below 10 ms count as 10.
      {"L.BoreTime = 0;", 100, 11 * 64},
      {"L.BoreTime = 0; L.PLifeTime = 0;", 100, 128},
      {"L.BoreTime = 9.9; L.PLifeTime = 0 - 4;", 100, 128},
      {"L.BoreTime = 11;", 22, 3 * 64},
      // Once ends after the length; unlimited is not drawn at all.
      {"", 1200, 0},
      {"L.PlayMode = pmUnlimited;", 0, 0},
      {"L.PlayMode = pmUnlimited;", 500, 0},
      {"L.ParticleNum = 0 - 5;", 500, 0},
      {"L.GColorA = 0.02;", 500, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    CParticleEffect* effect = Tracked(c.settings);
    ClearCalls();
    DrawAt(effect, c.ms);
    EXPECT_EQ(Quads(), c.quads);
  }
}

TEST_F(TrackedDirParticleDrawTest, ABurstAsOldAsItsLifeIsDrawnAtTheEndOfItsWay) {
  CParticleEffect* effect = Tracked("L.ParticleNum = 2;");
  ClearCalls();
  DrawAt(effect, 500);
  std::vector<float> heights;
  for (const SParticleSprite& s : Sprites()) heights.push_back(s.centre.y);
  std::sort(heights.begin(), heights.end());
  const std::vector<float> expected = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
  ASSERT_EQ(heights.size(), expected.size());
  for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], expected[i], 1e-5f) << i;
}

TEST_F(TrackedDirParticleDrawTest, FaintSpritesAreCountedForTheLockButNotDrawn) {
  struct SCase {
    float opacity;
    UINT quads;
  };
  // Alpha 0.5 x opacity: 0.01 is faint.
  const SCase cases[] = {{0.02f, 0}, {0.021f, 192}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.opacity);
    CParticleEffect* effect = Tracked("");
    ClearCalls();
    DrawAt(effect, 500, 0xFFFFFFFFu, 1.0f, c.opacity);
    EXPECT_EQ(Quads(), c.quads);
    const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].args[2], 192u * 4u * sizeof(SW3SpriteVertex));
  }
}

TEST_F(TrackedDirParticleDrawTest, BurstsTrailOrMoveWithTheStrip) {
  struct SCase {
    const char* settings;
    INT ms;
    std::vector<float> xs;  // the bursts' places on the strip, oldest first
  };
  const SCase cases[] = {
      // Moving with the strip: everything at its current point, nothing
      // past its end.
      {"L.MoveWithTrack = 1;", 400, {40.0f, 40.0f, 40.0f}},
      {"L.MoveWithTrack = 1;", 500, {}},
      // A trail: each burst where the strip was at its birth; bursts born
      // after the strip's end are missing.
      {"L.MoveWithTrack = 0;", 300, {20.0f, 25.0f, 30.0f}},
      {"L.MoveWithTrack = 0;", 500, {40.0f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    CParticleEffect* effect = Tracked(std::string("L.ParticleNum = 1; L.DirY = 0; ") + c.settings);
    ClearCalls();
    DrawWith(effect, c.ms, m_Identity, true);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), c.xs.size());
    for (std::size_t i = 0; i < sprites.size(); ++i) EXPECT_NEAR(sprites[i].centre.x, c.xs[i], 1e-3f) << i;
  }
}

TEST_F(TrackedDirParticleDrawTest, AStripOfOnePointFallsBackToThePlacement) {
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 7.0f, 0.0f, 0.0f);
  CParticleEffect* effect = Tracked("L.ParticleNum = 1; L.DirY = 0;");
  m_Strip.Clear();
  m_Strip.Reserve(1);
  m_Strip.Push(0, D3DXVECTOR3(30.0f, 0.0f, 0.0f));
  ClearCalls();
  DrawWith(effect, 500, world, true);
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 3u);
  for (const SParticleSprite& s : sprites) EXPECT_NEAR(s.centre.x, 7.0f, 1e-4f);
}

TEST_F(TrackedDirParticleDrawTest, SheetFramesComeFromTheRandomTable) {
  CParticleEffect* effect = Tracked("L.MapHDiv = 4; L.MapVDiv = 2; L.ParticleNum = 6; L.BoreTime = 1000;");
  ClearCalls();
  DrawAt(effect, 0);
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 6u);
  const int offset = static_cast<int>(kParticleEffectSeed & (kParticleRandomTableSize - 1));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const LONG cell = ParticleTruncated((g_ParticleRandomTable.GetValue(i + offset) + 1.0f) * 1024.0f);
    const LONG frame = cell % 8;
    EXPECT_FLOAT_EQ(sprites[static_cast<std::size_t>(i)].u0, static_cast<float>(frame % 4) * 0.25f);
    EXPECT_FLOAT_EQ(sprites[static_cast<std::size_t>(i)].v0, static_cast<float>(frame / 4) * 0.5f);
  }
  // A division of 0 counts as 1: the whole texture.
  CParticleEffect* whole = Tracked("L.MapHDiv = 0; L.ParticleNum = 1; L.BoreTime = 1000;");
  ClearCalls();
  DrawAt(whole, 0);
  const std::vector<SParticleSprite> one = Sprites();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0].u0, 0.0f);
  EXPECT_FLOAT_EQ(one[0].u1, 1.0f);
}

TEST_F(TrackedDirParticleDrawTest, FollowTrackTurnsTheSpritesWithTheStrip) {
  std::vector<D3DXVECTOR3> corners;
  for (const char* follow : {"0", "1"}) {
    CParticleEffect* effect =
        Tracked(std::string("L.ParticleNum = 1; L.BoreTime = 1000; L.DirY = 0; L.FollowTrack = ") + follow + ";");
    ClearCalls();
    DrawWith(effect, 0, m_Identity, true);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), 1u);
    corners.push_back(sprites[0].corner0);
  }
  const D3DXVECTOR3 diff = corners[1] - corners[0];
  EXPECT_GT(D3DXVec3Length(&diff), 1e-3f) << "the strip's frame turns the corners";
}

}  // namespace
