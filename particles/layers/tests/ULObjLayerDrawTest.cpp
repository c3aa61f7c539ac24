// The object ring on the recording backend with logged object calls: the
// keys and ages of the ring, the faint and stopped rings, hostile counts,
// the start disc, names without regard to case and the shadow placement.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3LineStrip.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/layers/ULObjLayer.h"
#include "particles/layers/tests/ObjectLayerTestSupport.h"

namespace {

class ULObjLayerDrawTest : public ObjectLayerFixture {
 protected:
  CParticleEffect* Ring(const std::string& settings) {
    return Effect("GlobalLengthInMS = 0; L = ULObjLayer(dmBlend); L.Object = \"Models\\Box.gobj\"; L.ColorA = 1; " +
                  settings);
  }
  static CParticleLayer_ULObjLayer* Layer(CParticleEffect* effect) {
    return static_cast<CParticleLayer_ULObjLayer*>(effect->GetLayer(0));
  }
  // The keys and ages of the ring at now.
  static void Walk(CParticleLayer_ULObjLayer* layer, LONG now, std::vector<long long>* keys,
                   std::vector<long long>* ages) {
    SObjRingFrame ring;
    layer->PrepareFrame(&ring, now, 1.0f, 1.0f);
    while (!layer->NextObject(&ring)) {
      keys->push_back(ring.key);
      ages->push_back(ring.age);
      layer->AdvanceObject(&ring);
    }
  }
};

TEST_F(ULObjLayerDrawTest, TheRingSpreadsItsKeysAndAgesOverTheLife) {
  struct SCase {
    LONG now;
    long long firstKey;
    long long firstAge;
  };
  const SCase cases[] = {{1234, 1300, 934}, {1300, 1300, 1000}, {0, 0, 1000}, {1, 100, 901}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.now);
    CParticleEffect* effect = Ring("L.PlayMode = pmLoop; L.ObjectNum = 10; L.LifeTime = 1000;");
    std::vector<long long> keys, ages;
    Walk(Layer(effect), c.now, &keys, &ages);
    ASSERT_EQ(keys.size(), 10u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i], c.firstKey + 100 * static_cast<long long>(i)) << i;
      EXPECT_EQ(ages[i], c.firstAge - 100 * static_cast<long long>(i)) << i;
    }
    EXPECT_EQ(effect->GetLayer(0)->GetLength(), 1000u);
  }
}

TEST_F(ULObjLayerDrawTest, HowManyInstancesAreDrawn) {
  struct SCase {
    const char* settings;
    INT now;
    INT stop;
    float opacity;
    std::size_t draws;
  };
  const SCase cases[] = {
      {"", 500, -1, 1.0f, 10},
      // A faint layer hides the whole ring; just above the limit it shows.
      {"L.GColorA = 0.0156;", 500, -1, 1.0f, 0},
      {"L.GColorA = 0.0157;", 500, -1, 1.0f, 10},
      // An instance at 4/255 is skipped, the next ones drawn (keys 500,
      // 510, ...).
      {"L.ColorA = 0.015686275 + (Time - 500) * 0.001;", 500, -1, 1.0f, 9},
      {"L.ColorA = 0.015686275;", 500, -1, 1.0f, 0},
      // A faint drawing draws nothing.
      {"", 500, -1, 0.0156f, 0},
      // Stopped before now: every key lies after the stop.
      {"", 500, 499, 1.0f, 0},
      {"", 500, 500, 1.0f, 1},
      {"L.DeathWithLast = 0;", 500, 499, 1.0f, 10},
      // Once: empty after the length, whatever the life.
      {"L.LifeTime = 5000; L.ObjectNum = 5;", 1000, -1, 1.0f, 5},
      {"L.LifeTime = 5000; L.ObjectNum = 5;", 1001, -1, 1.0f, 0},
      // No whole interval, or no instances: an empty ring.
      {"L.ObjectNum = 0;", 500, -1, 1.0f, 0},
      {"L.ObjectNum = 0 - 3;", 500, -1, 1.0f, 0},
      {"L.ObjectNum = 101;", 500, -1, 1.0f, 0},
      {"L.ObjectNum = 100;", 500, -1, 1.0f, 100},
      {"L.LifeTime = 0;", 500, -1, 1.0f, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.now << " stop " << c.stop);
    CParticleEffect* effect = Ring(c.settings);
    m_Calls.m_Calls.clear();
    effect->GetDrawSettings().iStopTime = c.stop;
    DrawAt(effect, c.now, 0xFFFFFFFFu, 1.0f, c.opacity);
    EXPECT_EQ(m_Calls.Of("Draw").size(), c.draws);
    EXPECT_EQ(m_Calls.Of("SetAnimFrame").size(), c.draws);
  }
}

TEST_F(ULObjLayerDrawTest, ARingHoldsAtMostAHundredThousandInstances) {
  struct SCase {
    const char* count;
    std::size_t drawn;
  };
  const SCase cases[] = {{"100000", 100000}, {"100001", 100000}, {"2000000000", 100000}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.count);
    CParticleEffect* effect = Ring(std::string("L.LifeTime = 2000000000; L.ObjectNum = ") + c.count + ";");
    std::vector<long long> keys, ages;
    Walk(Layer(effect), 500, &keys, &ages);
    EXPECT_EQ(keys.size(), c.drawn);
  }
}

TEST_F(ULObjLayerDrawTest, InstancesStartOnTheDiscAroundTheirEmitter) {
  struct SCase {
    const char* radius;
    bool atEmitter;
  };
  const SCase cases[] = {{"0", true}, {"2", false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.radius);
    CParticleEffect* effect = Ring(std::string("L.EPosX = 3; L.EPosZ = 4; L.ERadius = ") + c.radius + ";");
    m_Calls.m_Calls.clear();
    DrawAt(effect, 500);
    const std::vector<SLoggedObjectCall> draws = m_Calls.Of("Draw");
    ASSERT_EQ(draws.size(), 10u);
    bool allAtEmitter = true;
    for (const SLoggedObjectCall& draw : draws) {
      const float dx = draw.world._41 - 3.0f;
      const float dz = draw.world._43 - 4.0f;
      EXPECT_FLOAT_EQ(draw.world._42, 0.0f);
      // Within the disc (the quick root is a few per cent off).
      EXPECT_LE(dx * dx + dz * dz, 4.0f * 1.1f);
      if (dx != 0.0f || dz != 0.0f) allAtEmitter = false;
    }
    EXPECT_EQ(allAtEmitter, c.atEmitter);
  }
}

TEST_F(ULObjLayerDrawTest, AnimationNamesMatchWithoutRegardToCase) {
  struct SCase {
    const char* name;
    LONG animation;
  };
  const SCase cases[] = {{"Run", 2}, {"wALK", 1}, {"RUN", 2}, {"Jump", 0}, {"", 0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CParticleEffect* effect =
        Ring(std::string("L.ObjectNum = 1; L.LifeTime = 1000; L.PlayMode = pmLoop; L.Animation = \"") + c.name +
             "\";");
    EXPECT_EQ(Layer(effect)->GetAnimation(), c.animation);
    m_Calls.m_Calls.clear();
    // now 410: the key 1000 is 410 ms old (the age counts from now plus
    // the life), frame 2 of the loop.
    DrawAt(effect, 410);
    const std::vector<SLoggedObjectCall> frames = m_Calls.Of("SetAnimFrame");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].animation, c.animation);
    EXPECT_EQ(frames[0].frame, 2);
  }
}

TEST_F(ULObjLayerDrawTest, TheShadowPlacementHandsEachInstanceToSetTransform) {
  struct SCase {
    const char* settings;
    float opacity;
    std::size_t placed;
  };
  const SCase cases[] = {
      {"L.HasShadow = 0;", 1.0f, 0},
      {"L.HasShadow = 1;", 1.0f, 10},
      {"L.HasShadow = 1;", 0.0156f, 0},
      {"L.HasShadow = 1; L.ColorA = 0.015686275;", 1.0f, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Ring(std::string("L.ColorA = 0.5; ") + c.settings);
    effect->SetTime(0, 500);
    m_Calls.m_Calls.clear();
    effect->Update(&m_Identity, std::bit_cast<DWORD>(c.opacity));
    const std::vector<SLoggedObjectCall> placed = m_Calls.Of("SetTransform");
    ASSERT_EQ(placed.size(), c.placed);
    EXPECT_TRUE(m_Calls.Of("Draw").empty());
    for (const SLoggedObjectCall& call : placed) {
      // 1 - alpha + opacity with alpha 0.5.
      EXPECT_FLOAT_EQ(call.alpha, 1.0f - 0.5f * c.opacity + c.opacity);
    }
    // The frames loop whatever the object play mode.
    EXPECT_EQ(m_Calls.Of("SetAnimFrame").size(), c.placed);
  }
  // The effect's ordinary update carries no opacity: nothing is placed.
  CParticleEffect* effect = Ring("L.HasShadow = 1;");
  m_Calls.m_Calls.clear();
  DrawAt(effect, 500);
  EXPECT_TRUE(m_Calls.Of("SetTransform").empty());
}

TEST_F(ULObjLayerDrawTest, OnTheTrackTheRingMovesWithTheStripOrStaysAtItsKeys) {
  CW3LineStrip strip;
  strip.Reserve(2);
  strip.Push(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  strip.Push(2000, D3DXVECTOR3(20.0f, 0.0f, 0.0f));
  struct SCase {
    const char* settings;
    INT now;
    std::vector<float> xs;
  };
  const SCase cases[] = {
      {"L.MoveWithTrack = 1;", 500, {5.0f, 5.0f}},
      // Past the strip's last point nothing is drawn.
      {"L.MoveWithTrack = 1;", 2001, {}},
      {"L.MoveWithTrack = 0;", 500, {5.0f, 10.0f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.now);
    CParticleEffect* effect =
        Ring(std::string("L.PlayMode = pmLoop; L.ObjectNum = 2; L.LifeTime = 1000; ") + c.settings);
    effect->SetTargetObject(&strip);
    effect->SetUseTrack(true);
    m_Calls.m_Calls.clear();
    DrawAt(effect, c.now);
    const std::vector<SLoggedObjectCall> draws = m_Calls.Of("Draw");
    ASSERT_EQ(draws.size(), c.xs.size());
    for (std::size_t i = 0; i < draws.size(); ++i) EXPECT_NEAR(draws[i].world._41, c.xs[i], 1e-4f) << i;
    effect->SetTargetObject(nullptr);
  }
}

// One animation of 100 frames whose node "Hand" stands at x = frame.
CW3AnimSet MovingHand() {
  CW3AnimSet set;
  SW3Animation animation;
  animation.iFrameCount = 100;
  SW3NodeTrack track;
  track.strName = "Hand";
  for (int f = 0; f < 100; ++f) {
    SW3Matrix16 m;
    m.af[0] = m.af[5] = m.af[10] = m.af[15] = 1.0f;
    m.af[12] = static_cast<float>(f);
    track.Matrices.push_back(m);
  }
  animation.NodeTracks.push_back(track);
  set.m_Animations.push_back(animation);
  set.ResizeNodeCache();
  return set;
}

TEST_F(ULObjLayerDrawTest, AFollowedDummyIsAskedWithEachInstancesTrueAge) {
  std::unique_ptr<CW3Object> owner = LoadedObject("owner.gobj", CW3ModelData(), MovingHand());
  struct SCase {
    const char* follow;
    std::vector<float> xs;
  };
  // Keys 0 and 500 at now 0 are 1000 and 500 ms old: 30 and 15 frames
  // back from the owner's frame 50 (the node pose counts frames as the
  // effect's clock does). Asked with now - key (0 and -500) they would
  // stand at 50 and 65. Without following, the pose of now.
  const SCase cases[] = {{"1", {20.0f, 35.0f}}, {"0", {50.0f, 50.0f}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.follow);
    CParticleEffect* effect = Ring(std::string("L.PlayMode = pmLoop; L.ObjectNum = 2; L.LifeTime = 1000;"
                                               " L.EUseDummyRotation = 1; L.EUseDummyTranslation = 1;"
                                               " L.EFollowDummy = ") +
                                   c.follow + ";");
    effect->SetDummyName("Hand");
    effect->SetTime(0, 0);
    effect->Update(&m_Identity, 0);
    effect->GetDrawSettings().pModel = owner.get();
    effect->GetDrawSettings().iAnimation = 0;
    effect->GetDrawSettings().iFrame = 50;
    m_Calls.m_Calls.clear();
    effect->Render(&m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f);
    const std::vector<SLoggedObjectCall> draws = m_Calls.Of("Draw");
    ASSERT_EQ(draws.size(), c.xs.size());
    for (std::size_t i = 0; i < draws.size(); ++i) EXPECT_FLOAT_EQ(draws[i].world._41, c.xs[i]) << i;
  }
}

}  // namespace
