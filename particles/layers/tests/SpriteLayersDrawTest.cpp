// The two sprite kinds drawn on the recording backend: how many sprites the
// layer time gives, where they are, which sheet frames they show, the
// device states around the drawing and the locks of the sprite batch, and
// the cuts of hostile numbers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/device/W3SpriteBatch.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/layers/SpriteLayer.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

class SpriteLayersDrawTest : public ParticleDrawFixture {
 protected:
  // The quads one layer of that kind and those settings draws at ms.
  UINT QuadsOf(const std::string& kind, const std::string& settings, INT ms, float opacity = 1.0f,
               INT stopTime = -1) {
    CParticleEffect* effect = Effect("GlobalLengthInMS = 0; L = " + kind + "(dmAdd); " + settings);
    ClearCalls();
    effect->GetDrawSettings().iStopTime = stopTime;
    DrawAt(effect, ms, 0xFFFFFFFFu, 1.0f, opacity);
    return Quads();
  }
};

TEST_F(SpriteLayersDrawTest, DirParticleCountsTheLivingBurstsOfTheLayerTime) {
  struct SCase {
    const char* settings;
    INT ms;
    float opacity;
    INT stop;
    UINT quads;
  };
  const SCase cases[] = {
      // Defaults: bursts of 64 every 50 ms living 100 ms; 400, 450, 500.
      {"", 500, 1.0f, -1, 192},
      // The burst of 400 is exactly its life old at 500, gone at 501.
      {"", 501, 1.0f, -1, 128},
      {"", 0, 1.0f, -1, 64},
      // A burst every millisecond: 0 to 10.
      {"L.BoreTime = 0;", 10, 1.0f, -1, 11 * 64},
      {"L.BoreTime = 1;", 10, 1.0f, -1, 11 * 64},
      {"L.BoreTime = 1.9;", 10, 1.0f, -1, 11 * 64},
      {"L.BoreTime = 2;", 10, 1.0f, -1, 6 * 64},
      // Looping: at 999 the bursts of 900 and 950; at the wrap only the
      // first burst again.
      {"L.PlayMode = pmLoop;", 999, 1.0f, -1, 128},
      {"L.PlayMode = pmLoop;", 1000, 1.0f, -1, 64},
      // Once: past the length nothing.
      {"", 1001, 1.0f, -1, 0},
      {"L.PlayMode = pmUnlimited;", 500, 1.0f, -1, 0},
      // Stopping at 300: nothing is born after it; the born live on.
      {"", 350, 1.0f, 300, 128},
      {"", 450, 1.0f, 300, 0},
      {"L.DeathWithLast = 0;", 350, 1.0f, 300, 192},
      // Alpha 0.5 x 0.03 is below 4/255.
      {"", 500, 0.03f, -1, 0},
      {"", 500, 0.032f, -1, 192},
      {"", 500, 0.0f, -1, 0},
      {"L.ParticleNum = 0;", 500, 1.0f, -1, 0},
      {"L.ParticleNum = 0 - 5;", 500, 1.0f, -1, 0},
      {"L.GColorA = 0;", 500, 1.0f, -1, 0},
      {"L.EColorA = 0 - 1;", 500, 1.0f, -1, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms << " opacity " << c.opacity << " stop " << c.stop);
    EXPECT_EQ(QuadsOf("DirParticle", c.settings, c.ms, c.opacity, c.stop), c.quads);
  }
}

TEST_F(SpriteLayersDrawTest, DirParticleMovesAlongItsDirectionOverItsLife) {
  CCurveList curves;
  auto rise = std::make_unique<CCurve>();
  rise->SetName("Rise");
  rise->SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
  curves.Add(std::move(rise));
  struct SCase {
    const char* length;
    INT ms;
    float y;
  };
  const SCase cases[] = {{"0", 50, 0.0f}, {"2", 0, 0.0f}, {"2", 50, 1.0f}, {"2", 100, 2.0f}, {"0 - 1", 100, 1.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "DirLen " << c.length << " at " << c.ms);
    CParticleEffect* effect = Effect(std::string("GlobalLengthInMS = 0; L = DirParticle(dmAdd); L.ParticleNum = 3; "
                                                 "L.BoreTime = 1000; L.EPosX = 5; L.DirPos = Rise; L.DirLen = ") +
                                         c.length + ";",
                                     curves);
    ClearCalls();
    DrawAt(effect, c.ms);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), 3u);
    for (const SParticleSprite& sprite : sprites) {
      EXPECT_NEAR(sprite.centre.x, 5.0f, 1e-5f);
      EXPECT_NEAR(sprite.centre.y, c.y, 1e-5f);
      EXPECT_NEAR(sprite.centre.z, 0.0f, 1e-5f);
    }
  }
}

// "rnd" draws the next values of the burst's walk of the table in the
// order the parameters are evaluated: x, y, z of the direction, then the
// frame key; the next particle goes on from there.
TEST_F(SpriteLayersDrawTest, RandomDrawsFollowTheOrderOfTheParameters) {
  CParticleEffect* effect = Effect(
      "GlobalLengthInMS = 0; L = DirParticle(dmAdd); L.ParticleNum = 2; L.BoreTime = 1000; L.DirX = rnd; "
      "L.DirY = rnd; L.DirZ = rnd; L.DirPos = 1; L.PLifeTime = 500;");
  ClearCalls();
  DrawAt(effect, 0);
  const std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 2u);
  const LONG offset = static_cast<LONG>(kParticleEffectSeed & (kParticleRandomTableSize - 1));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(sprites[i].centre.x, g_ParticleRandomTable.GetValue(4 * i + offset), 1e-6f);
    EXPECT_NEAR(sprites[i].centre.y, g_ParticleRandomTable.GetValue(4 * i + 1 + offset), 1e-6f);
    EXPECT_NEAR(sprites[i].centre.z, g_ParticleRandomTable.GetValue(4 * i + 2 + offset), 1e-6f);
  }
}

TEST_F(SpriteLayersDrawTest, SheetFramesStayWithTheirParticles) {
  CParticleEffect* effect = Effect(
      "GlobalLengthInMS = 0; L = DirParticle(dmBlend); L.MapHDiv = 4; L.MapVDiv = 2; L.ParticleNum = 16; "
      "L.BoreTime = 1000; L.PLifeTime = 500;");
  std::vector<std::vector<SParticleSprite>> frames;
  for (INT ms : {10, 200, 400}) {
    ClearCalls();
    DrawAt(effect, ms);
    frames.push_back(Sprites());
    ASSERT_EQ(frames.back().size(), 16u);
  }
  std::set<std::pair<float, float>> corners;
  for (std::size_t i = 0; i < 16; ++i) {
    const SParticleSprite& first = frames[0][i];
    EXPECT_FLOAT_EQ(first.u1 - first.u0, 0.25f);
    EXPECT_FLOAT_EQ(first.v1 - first.v0, 0.5f);
    corners.insert({first.u0, first.v0});
    for (const auto& later : frames) {
      EXPECT_EQ(later[i].u0, first.u0) << i;
      EXPECT_EQ(later[i].v0, first.v0) << i;
    }
  }
  for (const auto& corner : corners) {
    EXPECT_TRUE(corner.first == 0.0f || corner.first == 0.25f || corner.first == 0.5f || corner.first == 0.75f);
    EXPECT_TRUE(corner.second == 0.0f || corner.second == 0.5f);
  }
  EXPECT_GT(corners.size(), 1u) << "the frame keys differ between particles";
}

TEST_F(SpriteLayersDrawTest, DeviceStatesAroundOneAdditiveDrawing) {
  CParticleEffect* effect = Effect(std::string("GlobalLengthInMS = 0; L = DirParticle(dmAdd); L.Texture = \"") +
                                   kParticleTestTexture + "\";");
  ASSERT_NE(static_cast<CParticleSpriteLayer*>(effect->GetLayer(0))->GetTexture(), nullptr);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  ClearCalls();
  DrawAt(effect, 500);
  const std::vector<SParticleDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const SParticleDraw& draw = draws[0];
  EXPECT_EQ(draw.triangles, 384u);
  EXPECT_EQ(draw.State(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(draw.State(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(draw.State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(draw.State(D3DRS_SRCBLEND), 5u);
  EXPECT_EQ(draw.State(D3DRS_DESTBLEND), 2u);
  EXPECT_EQ(draw.State(D3DRS_BLENDOP), 1u);
  EXPECT_EQ(draw.State(D3DRS_STENCILENABLE), 0u);
  EXPECT_EQ(draw.State(D3DRS_ALPHAREF), 0u);
  EXPECT_NE(draw.texture, 0u);
  // One lock of the counted 192 quads.
  const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].args[2], 192u * 4u * sizeof(SW3SpriteVertex));

  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  EXPECT_EQ(frame.renderStates[D3DRS_LIGHTING], 1u);
  EXPECT_EQ(frame.renderStates[D3DRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(frame.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(frame.renderStates[D3DRS_SRCBLEND], 5u);
  EXPECT_EQ(frame.renderStates[D3DRS_DESTBLEND], 6u);
  EXPECT_EQ(frame.renderStates[D3DRS_BLENDOP], 1u);
  EXPECT_EQ(frame.renderStates[D3DRS_ALPHAREF], 8u) << "the 3-D preset's";
  EXPECT_EQ(frame.renderStates[D3DRS_STENCILENABLE], 1u);
}

TEST_F(SpriteLayersDrawTest, MoreSpritesThanTheBatchHoldsAreDrawnThroughASecondLock) {
  const INT capacity = m_pDevice->GetSpriteBatch()->GetQuadCapacity();
  ASSERT_LT(capacity, 3000);
  CParticleEffect* effect = Effect("GlobalLengthInMS = 0; L = DirParticle(dmAdd); L.ParticleNum = 1000;");
  ClearCalls();
  DrawAt(effect, 500);
  const std::vector<SParticleDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].triangles / 2 + draws[1].triangles / 2, 3000u);
  const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[1].args[2], (3000u - draws[0].triangles / 2) * 4u * sizeof(SW3SpriteVertex)) << "the rest";
}

TEST_F(SpriteLayersDrawTest, ExplosionCountsTheLivingSpritesOfItsRays) {
  struct SCase {
    const char* settings;
    INT ms;
    UINT quads;
  };
  const SCase cases[] = {
      {"", 100, 30},
      // 12 of the first explosion on each ray, 5 of the second.
      {"", 600, 6 * 12 + 6 * 5},
      {"L.DirNum = 0;", 100, 0},
      {"L.ParticleNum = 0;", 100, 0},
      {"L.DirNum = 0 - 3;", 100, 0},
      // Below the floors: "BoreTime" 5, "EmitTime" 10.
      {"L.ParticleNum = 100; L.BoreTime = 2;", 100, 6 * 21},
      {"L.ParticleNum = 100; L.BoreTime = 5;", 100, 6 * 21},
      {"L.ParticleNum = 100; L.BoreTime = 6;", 100, 6 * 17},
      {"L.EmitTime = 3;", 100, 6 * 29},
      {"L.EmitTime = 10;", 100, 6 * 29},
      // One explosion of two sprites born at 0 and 400, living 400 ms.
      {"L.DirNum = 1; L.ParticleNum = 2; L.BoreTime = 400; L.EmitTime = 1000; L.Length = 2000;", 399, 1},
      {"L.DirNum = 1; L.ParticleNum = 2; L.BoreTime = 400; L.EmitTime = 1000; L.Length = 2000;", 400, 2},
      {"L.DirNum = 1; L.ParticleNum = 2; L.BoreTime = 400; L.EmitTime = 1000; L.Length = 2000;", 800, 1},
      {"L.DirNum = 1; L.ParticleNum = 2; L.BoreTime = 400; L.EmitTime = 1000; L.Length = 2000;", 801, 0},
      // An alpha of exactly 0.01 is not drawn.
      {"L.ColorA = 0.01;", 100, 0},
      {"L.ColorA = 0.0101;", 100, 30},
      // The layer's own "PColorA", not the effect's draw colour.
      {"L.PColorA = 0;", 100, 0},
      {"L.PlayMode = pmUnlimited;", 100, 0},
      {"", 1001, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    EXPECT_EQ(QuadsOf("Explosion", c.settings, c.ms), c.quads);
  }
  // A draw colour without alpha leaves the explosion's own "PColorA" at 1.
  CParticleEffect* effect = Effect("GlobalLengthInMS = 0; L = Explosion(dmBlend);");
  ClearCalls();
  DrawAt(effect, 100, 0x00FFFFFFu);
  EXPECT_EQ(Quads(), 30u);
}

TEST_F(SpriteLayersDrawTest, ExplosionRaysLeaveTheCentreAlongTheirDirection) {
  CParticleEffect* effect = Effect(
      "GlobalLengthInMS = 0; L = Explosion(dmAdd); L.DirNum = 1; L.ParticleNum = 1; L.DirX = 4; L.DirZ = 0; "
      "L.DirLen = 2; L.ERadius = 1; L.DirPos = 0.5; L.PosY = 4; L.Height = 0.5; L.EPosZ = 7;");
  ClearCalls();
  DrawAt(effect, 100);
  std::vector<SParticleSprite> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 1u);
  // (d + radius) x the direction scaled to 2; y = PosY x Height.
  EXPECT_NEAR(sprites[0].centre.x, (0.5f + 1.0f) * 2.0f, 1e-5f);
  EXPECT_NEAR(sprites[0].centre.y, 2.0f, 1e-5f);
  EXPECT_NEAR(sprites[0].centre.z, 7.0f, 1e-5f);

  // No direction: the sprite stays on the vertical line of the centre.
  effect = Effect("GlobalLengthInMS = 0; L = Explosion(dmAdd); L.DirNum = 1; L.ParticleNum = 1; L.EPosX = 2;");
  ClearCalls();
  DrawAt(effect, 100);
  sprites = Sprites();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_NEAR(sprites[0].centre.x, 2.0f, 1e-5f);
  EXPECT_NEAR(sprites[0].centre.z, 0.0f, 1e-5f);
}

TEST_F(SpriteLayersDrawTest, HostileNumbersAreCutAtTheLimits) {
  struct SCase {
    const char* kind;
    const char* settings;
    INT ms;
    UINT quads;
  };
  // Lengths that are powers of two keep the layer time exact.
  const SCase cases[] = {
      // The 100,000th burst is walked, the 100,001st not.
      {"DirParticle", "L.Length = 131072; L.BoreTime = 1; L.PLifeTime = 0; L.ParticleNum = 1;", 99999, 1},
      {"DirParticle", "L.Length = 131072; L.BoreTime = 1; L.PLifeTime = 0; L.ParticleNum = 1;", 100000, 0},
      {"Explosion", "L.Length = 1048576; L.EmitTime = 10; L.PLifeTime = 1; L.ParticleNum = 1; L.DirNum = 1;",
       999990, 1},
      {"Explosion", "L.Length = 1048576; L.EmitTime = 10; L.PLifeTime = 1; L.ParticleNum = 1; L.DirNum = 1;",
       1000000, 0},
      // At most 262,144 sprites.
      {"DirParticle", "L.ParticleNum = 262144; L.BoreTime = 1000;", 10, 262144},
      {"DirParticle", "L.ParticleNum = 262145; L.BoreTime = 1000;", 10, 262144},
      {"DirParticle", "L.ParticleNum = 1000000000; L.BoreTime = 1000; L.ColorA = 0;", 10, 0},
      {"Explosion", "L.DirNum = 262144; L.ParticleNum = 1;", 0, 262144},
      {"Explosion", "L.DirNum = 262145; L.ParticleNum = 1;", 0, 262144},
      {"Explosion", "L.DirNum = 1000000000; L.ParticleNum = 1000000000; L.ColorA = 0;", 100, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.settings << " at " << c.ms);
    EXPECT_EQ(QuadsOf(c.kind, c.settings, c.ms), c.quads);
  }
}

TEST_F(SpriteLayersDrawTest, HostileLengthDrawsTheSameCutInEveryFrame) {
  CParticleEffect* effect = Effect(
      "GlobalLengthInMS = 0; L = DirParticle(dmAdd); L.Length = 2000000000; L.BoreTime = 1; L.ParticleNum = 1000000000; "
      "L.PLifeTime = 2000000000;");
  std::vector<UINT> quads;
  for (int frame = 0; frame < 2; ++frame) {
    ClearCalls();
    DrawAt(effect, 1000);
    quads.push_back(Quads());
  }
  EXPECT_EQ(quads[0], static_cast<UINT>(kParticleMaxSprites));
  EXPECT_EQ(quads[1], quads[0]);
}

}  // namespace
