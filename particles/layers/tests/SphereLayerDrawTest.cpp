// The swirling bursts drawn on the recording backend: which bursts live,
// where their sprites sit on the sphere over their life, and the device
// states when nothing lives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particles/effect/ParticleEffect.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/SphereLayer.h"

namespace {

class SphereLayerDrawTest : public ParticleDrawFixture {
 protected:
  CParticleEffect* Sphere(const std::string& settings) {
    return Effect("GlobalLengthInMS = 0; L = SphereLayer(dmAdd); " + settings);
  }
};

TEST_F(SphereLayerDrawTest, BurstsLiveShorterThanTheirLife) {
  struct SCase {
    const char* settings;
    INT ms;
    float opacity;
    UINT quads;
  };
  const SCase cases[] = {
      // Defaults: five sprites every 50 ms, living 500 ms.
      {"", 0, 1.0f, 5},
      {"", 100, 1.0f, 15},
      {"", 499, 1.0f, 50},
      // At 500 the first burst is exactly its life old and gone.
      {"", 500, 1.0f, 50},
      {"L.BoreTime = 1000;", 499, 1.0f, 5},
      {"L.BoreTime = 1000;", 500, 1.0f, 0},
      {"L.PlayMode = pmUnlimited;", 100, 1.0f, 0},
      {"", 1001, 1.0f, 0},
      // Opacity below 4/255 draws nothing; a sprite alpha of 0.5 x 0.03 is
      // at most 4/255 and skipped.
      {"", 100, 0.0156f, 0},
      {"", 100, 0.03f, 0},
      {"", 100, 0.04f, 15},
      {"L.ParticleNum = 0 - 3;", 100, 1.0f, 0},
      {"L.PLifeTime = 0 - 3;", 100, 1.0f, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms << " opacity " << c.opacity);
    CParticleEffect* effect = Sphere(c.settings);
    ClearCalls();
    DrawAt(effect, c.ms, 0xFFFFFFFFu, 1.0f, c.opacity);
    EXPECT_EQ(Quads(), c.quads);
  }
}

TEST_F(SphereLayerDrawTest, SpritesMoveOnTheSphereOverTheirLife) {
  const char* converge = "L.StartRadius = 2; L.EndRadius = 0;";
  const char* orbit = "L.StartRadius = 1; L.EndRadius = 1; L.StartBeta = 1.5707963; L.EndAlpha = 6.2831853;";
  struct SCase {
    const char* settings;
    INT ms;
    D3DXVECTOR3 offset;  // from the centre
  };
  const SCase cases[] = {
      // Straight from radius 2 to the centre along the sphere's z axis.
      {converge, 0, {0.0f, 0.0f, 2.0f}},
      {converge, 250, {0.0f, 0.0f, 1.0f}},
      {converge, 375, {0.0f, 0.0f, 0.5f}},
      // Once round in the plane of the centre.
      {orbit, 0, {1.0f, 0.0f, 0.0f}},
      {orbit, 125, {0.0f, 1.0f, 0.0f}},
      {orbit, 250, {-1.0f, 0.0f, 0.0f}},
      {orbit, 375, {0.0f, -1.0f, 0.0f}},
      // The defaults keep every sprite at the centre.
      {"", 0, {0.0f, 0.0f, 0.0f}},
      {"", 300, {0.0f, 0.0f, 0.0f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    CParticleEffect* effect =
        Sphere(std::string("L.BoreTime = 1000; L.ParticleNum = 3; L.EPosX = 1; L.EPosY = 2; L.EPosZ = 3; ") +
               c.settings);
    ClearCalls();
    DrawAt(effect, c.ms);
    const std::vector<SParticleSprite> sprites = Sprites();
    ASSERT_EQ(sprites.size(), 3u);
    for (const SParticleSprite& s : sprites) {
      EXPECT_NEAR(s.centre.x, 1.0f + c.offset.x, 1e-4f);
      EXPECT_NEAR(s.centre.y, 2.0f + c.offset.y, 1e-4f);
      EXPECT_NEAR(s.centre.z, 3.0f + c.offset.z, 1e-4f);
    }
  }
}

TEST_F(SphereLayerDrawTest, WithNoLiveBurstTheDeviceStatesAreAsBefore) {
  CParticleEffect* effect = Sphere("L.BoreTime = 1000;");
  ClearCalls();
  DrawAt(effect, 600);
  EXPECT_TRUE(Draws().empty());
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock").empty());
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  for (D3DRENDERSTATETYPE state : {D3DRS_LIGHTING, D3DRS_ZWRITEENABLE, D3DRS_CULLMODE, D3DRS_SRCBLEND,
                                   D3DRS_DESTBLEND, D3DRS_ALPHABLENDENABLE}) {
    DWORD value = 0;
    ASSERT_EQ(d3d->GetRenderState(state, &value), D3D_OK);
    EXPECT_EQ(value, m_Baseline[state]) << state;
  }
}

TEST_F(SphereLayerDrawTest, FollowsTheControlNodeByDefault) {
  EXPECT_TRUE(Sphere("")->GetLayer(0)->GetFollowControl());
  EXPECT_FALSE(Sphere("L.FollowControl = 0;")->GetLayer(0)->GetFollowControl());
  EXPECT_EQ(Sphere("")->GetLength(), 0u);
}

}  // namespace
