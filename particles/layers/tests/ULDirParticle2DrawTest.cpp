// The second steady stream drawn on the recording backend: the stream full
// from the first moment, the counts and lives that draw nothing, the fixed
// sheet frame, the way along the direction and the signed disc offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/SpriteLayer.h"
#include "particles/layers/ULDirParticle2Layer.h"

namespace {

class ULDirParticle2DrawTest : public ParticleDrawFixture {
 protected:
  CParticleEffect* Stream(const std::string& settings, const CCurveList& curves = CCurveList()) {
    return Effect("GlobalLengthInMS = 0; L = ULDirParticle2(dmAdd); " + settings, curves);
  }
};

TEST_F(ULDirParticle2DrawTest, CountsTheLivingSprites) {
  struct SCase {
    const char* settings;
    INT ms;
    float opacity;
    UINT quads;
  };
  const SCase cases[] = {
      // Ten sprites, full from the first moment.
      {"", 0, 1.0f, 10},
      {"", 555, 1.0f, 10},
      {"", 1001, 1.0f, 0},
      {"L.PlayMode = pmUnlimited;", 5000, 1.0f, 10},
      {"L.ParticleNum = 0;", 0, 1.0f, 0},
      {"L.ParticleNum = 0 - 3;", 0, 1.0f, 0},
      {"L.LifeTime = 0;", 0, 1.0f, 0},
      // A spacing of 1 ms, and a life below the count that leaves none.
      {"L.LifeTime = 10;", 0, 1.0f, 10},
      {"L.LifeTime = 9;", 0, 1.0f, 0},
      // Opacity below 4/255, and sprite alpha below it.
      {"L.ColorA = 1;", 0, 0.01f, 0},
      {"L.ColorA = 1;", 0, 0.016f, 10},
      {"", 0, 0.016f, 0},
      {"L.GColorA = 0.01;", 0, 1.0f, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms << " opacity " << c.opacity);
    CParticleEffect* effect = Stream(c.settings);
    ClearCalls();
    DrawAt(effect, c.ms, 0xFFFFFFFFu, 1.0f, c.opacity);
    EXPECT_EQ(Quads(), c.quads);
  }
}

TEST_F(ULDirParticle2DrawTest, TheStreamStopsAtTheStopTime) {
  struct SCase {
    INT ms;
    INT stop;
    UINT quads;
  };
  // At 200 the keys 200 ... 290, each born a life (100 ms) before its key.
  const SCase cases[] = {{200, -1, 10}, {200, 150, 6}, {200, 190, 10}, {200, 99, 0}, {0, 0, 10}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " stop " << c.stop);
    CParticleEffect* effect = Stream("");
    effect->GetDrawSettings().iStopTime = c.stop;
    ClearCalls();
    DrawAt(effect, c.ms);
    EXPECT_EQ(Quads(), c.quads);
  }
}

TEST_F(ULDirParticle2DrawTest, EachSpriteRisesOneUnitOverItsLife) {
  CCurveList curves;
  auto rise = std::make_unique<CCurve>();
  rise->SetName("Rise");
  rise->SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
  curves.Add(std::move(rise));
  struct SCase {
    INT ms;
    float youngest;  // the smallest age fraction drawn
  };
  // At 0 the ages are 100, 90, ... 10; at 5 they are 95, 85, ... 5.
  const SCase cases[] = {{0, 0.1f}, {5, 0.05f}, {10, 0.1f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.ms);
    CParticleEffect* effect = Stream("L.EDirLen = 0 - 1; L.EDirY = 1; L.DirPos = Rise; L.GPosX = 2;", curves);
    ClearCalls();
    DrawAt(effect, c.ms);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), 10u);
    std::vector<float> heights;
    for (const SParticleSprite& s : sprites) {
      heights.push_back(s.centre.y);
      EXPECT_NEAR(s.centre.x, 2.0f, 1e-5f);
    }
    std::sort(heights.begin(), heights.end());
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(heights[i], c.youngest + 0.1f * static_cast<float>(i), 1e-5f) << i;
  }
}

TEST_F(ULDirParticle2DrawTest, MapIndexFixesTheSheetFrame) {
  CParticleEffect* effect = Stream("L.MapHDiv = 2; L.MapVDiv = 2; L.MapIndex = 3;");
  ClearCalls();
  DrawAt(effect, 0);
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 10u);
  for (const SParticleSprite& s : sprites) {
    EXPECT_FLOAT_EQ(s.u0, 0.5f);
    EXPECT_FLOAT_EQ(s.v0, 0.5f);
    EXPECT_FLOAT_EQ(s.u1, 1.0f);
    EXPECT_FLOAT_EQ(s.v1, 1.0f);
  }
}

TEST_F(ULDirParticle2DrawTest, TheDiscOffsetMayPointEitherWay) {
  CParticleEffect* effect = Stream("L.ERadius = 1;");
  ClearCalls();
  DrawAt(effect, 0);
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 10u);
  const int offset = static_cast<int>(kParticleEffectSeed & (kParticleRandomTableSize - 1));
  int against = 0;
  // Sprite i is keyed 10 i; its three values follow one another from its
  // key's slot.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const float r1 = g_ParticleRandomTable.GetValue(10 * i + offset);
    const float r2 = g_ParticleRandomTable.GetValue(10 * i + 1 + offset);
    const float r3 = g_ParticleRandomTable.GetValue(10 * i + 2 + offset);
    const float k = r3 / ParticleFastLength(r1 * r1 + r2 * r2);
    EXPECT_NEAR(sprites[static_cast<std::size_t>(i)].centre.x, r1 * k, 1e-5f);
    EXPECT_NEAR(sprites[static_cast<std::size_t>(i)].centre.z, r2 * k, 1e-5f);
    if (r3 < 0.0f) ++against;
  }
  EXPECT_GT(against, 0) << "no sprite of the fixture points against its (r1, r2)";
}

TEST_F(ULDirParticle2DrawTest, LengthIsTheLifeOfASprite) {
  EXPECT_EQ(Stream("")->GetLength(), 100u);
  EXPECT_EQ(Stream("L.LifeTime = 0 - 7;")->GetLength(), 0u);
  EXPECT_EQ(Stream("")->GetLayer(0)->GetTypeTag(), kULDirParticle2Tag);
}

}  // namespace
